// The platform's one codec between UTF-16 (the program's WCHAR texts, and
// UTF-16LE bytes in the registry) and UTF-8 (the registry file, and the
// texts a host hands to the desktop or the page).
#ifndef TIPSOGRAPH_PLATFORM_SRC_UTF8_H
#define TIPSOGRAPH_PLATFORM_SRC_UTF8_H

#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::text {

// Appends the code point c (at most 0x10FFFF, no surrogate) as UTF-8, or as
// one or two UTF-16 units.
void AppendUtf8(std::string& out, char32_t c);
void AppendUtf16(std::u16string& out, char32_t c);

// Calls f(c) with each code point of a UTF-16 text while f returns true.
// False when f stopped or the text holds an unpaired surrogate.
template <typename F>
bool ForEachCodePoint(std::u16string_view s, F f) {
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c >= 0xDC00 && c <= 0xDFFF) return false;
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= s.size() || s[i + 1] < 0xDC00 || s[i + 1] > 0xDFFF) return false;
      c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
    }
    if (!f(c)) return false;
  }
  return true;
}

// Calls f(c) with each code point of a UTF-8 text while f returns true.
// False when f stopped or at the first sequence that is not UTF-8: a stray
// or cut-short continuation, an overlong form, a surrogate, past U+10FFFF.
template <typename F>
bool ForEachUtf8CodePoint(std::string_view s, F f) {
  for (size_t i = 0; i < s.size();) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    const size_t length = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
    if (length == 0 || b > 0xF4 || i + length > s.size()) return false;
    char32_t c = length == 1 ? b : b & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
      const unsigned char t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      c = (c << 6) | (t & 0x3F);
    }
    const bool overlong = (length == 3 && c < 0x800) || (length == 4 && c < 0x10000);
    if (overlong || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    i += length;
    if (!f(c)) return false;
  }
  return true;
}

// A null-terminated UTF-16 text, or a UTF-16 text, as UTF-8; unpaired
// surrogates become U+FFFD. Null gives "".
std::string Utf8(const WCHAR* text);
std::string Utf8(std::u16string_view text);

// A UTF-8 text as UTF-16; what is not UTF-8 becomes U+FFFD, byte by byte.
std::u16string Utf16(std::string_view text);

// The length of a UTF-8 text in UTF-16 units.
size_t Utf16Length(std::string_view text);

// UTF-16 units as little-endian bytes (the registry file's UTF-16LE, a
// REG_SZ's data), and back; an odd last byte is left out.
void AppendUtf16Le(std::string& out, std::u16string_view units);
std::u16string Utf16FromLe(std::string_view bytes);

// UTF-16LE bytes (no byte-order mark) as UTF-8; false for an odd number
// of bytes or an unpaired surrogate.
bool Utf16LeToUtf8(std::string_view bytes, std::string* out);
// A UTF-8 text as UTF-16LE bytes (no byte-order mark); what is not UTF-8
// becomes U+FFFD, byte by byte.
std::string Utf8ToUtf16Le(std::string_view text);

}  // namespace platform::text

#endif
