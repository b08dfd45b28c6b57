/*
 * Converts text between UTF-8 and UTF-16, the latter as units or as little-endian bytes. Input is
 * decoded to code points, which AppendUtf8 and AppendUtf16 encode onto the end of a string. Utf8
 * and Utf16 replace what they cannot decode and so always give a text, while Utf16LeToUtf8 refuses
 * it. No state is kept between calls.
 */
#include "utf8.h"

namespace platform::text {

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    // U+20AC becomes E2 82 AC: the top 4 bits, then two groups of 6.
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

void AppendUtf16(std::u16string& out, char32_t c) {
  if (c >= 0x10000) {
    // U+1F600 leaves 0xF600, whose upper and lower 10 bits give D83D DE00.
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(c));
  }
}

std::string Utf8(const WCHAR* text) {
  if (text == nullptr) return {};
  return Utf8(std::u16string_view(text));
}

std::string Utf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // The bound is tested before the next unit is read, so a high half at the very end falls
    // through to the replacement below.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::u16string Utf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  while (!text.empty()) {
    size_t used = 0;
    const bool whole = ForEachUtf8CodePoint(text, [&](char32_t c) {
      AppendUtf16(out, c);
      // Overlong forms are rejected by the decoder, so the value alone tells how many bytes it
      // took.
      used += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
      return true;
    });
    if (whole) break;
    // The sequence at `used` is not UTF-8: one byte of it becomes U+FFFD.
    out.push_back(u'\xFFFD');
    // For the bytes 41 FF 42, the first pass stops with used at 1; two bytes are dropped and
    // decoding resumes at 42.
    text.remove_prefix(used + 1);
  }
  return out;
}

size_t Utf16Length(std::string_view text) {
  size_t n = 0;
  for (unsigned char b : text) {
    // Counts without decoding, so the result holds only for valid UTF-8: C3 A9 counts 1, F0 9F 98
    // 80 counts 2.
    if ((b & 0xC0) != 0x80) ++n;  // a lead byte starts a character
    if (b >= 0xF0) ++n;           // four bytes make a surrogate pair
  }
  return n;
}

void AppendUtf16Le(std::string& out, std::u16string_view units) {
  out.reserve(out.size() + 2 * units.size());
  for (char16_t u : units) {
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
  }
}

std::u16string Utf16FromLe(std::string_view bytes) {
  std::u16string units(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    // Through unsigned char, as a signed char of 0x80 or more would spread its sign over the high
    // byte.
    units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  }
  return units;
}

bool Utf16LeToUtf8(std::string_view bytes, std::string* out) {
  // An odd size leaves *out untouched; an unpaired surrogate leaves in it the text decoded before
  // that point.
  if (bytes.size() % 2 != 0) return false;
  out->clear();
  out->reserve(bytes.size());
  return ForEachCodePoint(Utf16FromLe(bytes), [&](char32_t c) {
    AppendUtf8(*out, c);
    return true;
  });
}

std::string Utf8ToUtf16Le(std::string_view text) {
  std::string out;
  AppendUtf16Le(out, Utf16(text));
  return out;
}

}  // namespace platform::text
