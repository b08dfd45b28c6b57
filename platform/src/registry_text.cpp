// Reading and editing the registry file's text.
#include "registry_text.h"

#include "utf8.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace platform::registry {

namespace {

// Keeps the registry as the text of an export file and edits that text in place, so that comments,
// foreign hives and line endings a user left there survive a save. Parse strips the byte-order
// mark, turns UTF-16 into UTF-8 and has ParseText build an index from folded key paths and value
// names to values and their offsets in text_. Lookups use the index alone. Apply plans a batch
// against those offsets, writes a new text with FormatValueLine and parses it into a second
// document, leaving its own untouched. Offsets hold only for the text they were parsed from, so
// the two must change together.
constexpr std::string_view kHive = "HKEY_CURRENT_USER";

bool IsSpace(char c) {
  return c == ' ' || c == '\t';
}

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  return s;
}

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view Trim(std::string_view s) {
  return TrimRight(TrimLeft(s));
}

// Folds ASCII letters only and ignores the locale, which is enough for the hive name and the "hex"
// and "dword:" keywords.
char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (LowerAscii(s[i]) != LowerAscii(prefix[i])) return false;
  }
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads 1 to maxDigits hex digits that make up all of s.
bool ParseHexNumber(std::string_view s, size_t maxDigits, DWORD* out) {
  // The digit limit is what keeps the shift below from losing bits: eight digits exactly fill a
  // 32-bit DWORD.
  if (s.empty() || s.size() > maxDigits) return false;
  DWORD n = 0;
  for (char c : s) {
    int d = HexDigit(c);
    if (d < 0) return false;
    n = (n << 4) | static_cast<DWORD>(d);
  }
  *out = n;
  return true;
}

// Covers the range below the space and DEL; the controls from U+0080 to U+009F are not counted.
bool IsControl(char32_t c) {
  return c < 0x20 || c == 0x7F;
}

// Checks one line's UTF-8; a null byte or a carriage return inside a line
// is no text we write or read.
bool CheckLineText(std::string_view s, std::string* why) {
  const char* fault = nullptr;
  // The walk stops when the lambda returns false, which makes utf8 false as well. That is why
  // fault is tested first afterwards: otherwise a null byte would be reported as invalid UTF-8.
  const bool utf8 = text::ForEachUtf8CodePoint(s, [&](char32_t c) {
    if (c == 0) fault = "a null byte";
    if (c == '\r') fault = "a carriage return inside the line";
    return fault == nullptr;
  });
  if (fault != nullptr) return *why = fault, false;
  if (!utf8) return *why = "invalid UTF-8", false;
  return true;
}

using text::ForEachCodePoint;

// The quoted form's body: UTF-8 with '\' and '"' escaped. The text is
// valid UTF-16 (the callers check).
std::string Quote(std::u16string_view text) {
  std::string out = "\"";
  ForEachCodePoint(text, [&](char32_t c) {
    // The exact reverse of ParseQuoted, which accepts these two escapes and no others: a\b is
    // written as "a\\b".
    if (c == '\\' || c == '"') out.push_back('\\');
    text::AppendUtf8(out, c);
    return true;
  });
  out.push_back('"');
  return out;
}

// Reads a quoted text starting at s[*pos] == '"'; *pos ends past the
// closing quote.
bool ParseQuoted(std::string_view s, size_t* pos, std::u16string* out, std::string* why) {
  // Bytes are gathered first and converted as a whole, since a character may span several of them.
  // Quote and backslash are ASCII and never occur inside a multi-byte UTF-8 sequence, so a scan by
  // bytes finds them reliably.
  std::string bytes;
  size_t p = *pos + 1;
  for (;; ++p) {
    if (p >= s.size()) return *why = "a text without its closing quote", false;
    char c = s[p];
    if (c == '"') break;
    if (c == '\\') {
      if (p + 1 >= s.size() || (s[p + 1] != '\\' && s[p + 1] != '"')) {
        return *why = "an escape other than \\\\ or \\\"", false;
      }
      // Steps over the backslash and takes the escaped character as it is, so an escaped quote
      // does not reach the test for the closing one.
      c = s[++p];
    }
    bytes.push_back(c);
  }
  *pos = p + 1;
  *out = text::Utf16(bytes);
  return true;
}

// An empty list is a value of no bytes, not an error. "01,02," gives 01 02, while "01,,02" fails
// because an empty token is accepted only at the very end.
bool ParseBytes(std::string_view list, std::vector<BYTE>* out, std::string* why) {
  out->clear();
  if (Trim(list).empty()) return true;
  size_t start = 0;
  for (;;) {
    size_t comma = list.find(',', start);
    // Without a further comma, comma is npos and the count becomes huge; substr cuts it to what is
    // left, which gives the last token.
    std::string_view token = Trim(list.substr(start, comma - start));
    bool last = comma == std::string_view::npos;
    // A comma after the last byte is harmless.
    if (token.empty() && last && !out->empty()) break;
    DWORD byte = 0;
    if (!ParseHexNumber(token, 2, &byte)) return *why = "a byte that is not two hex digits", false;
    out->push_back(static_cast<BYTE>(byte));
    if (last) break;
    start = comma + 1;
  }
  return true;
}

// Writes the low byte first whatever the machine's own byte order, as registry strings are stored:
// 'A' becomes 41 00.
void PutUnitsLe(std::u16string_view text, std::vector<BYTE>* out) {
  for (char16_t u : text) {
    out->push_back(static_cast<BYTE>(u & 0xFF));
    out->push_back(static_cast<BYTE>(u >> 8));
  }
}

// Reverses PutUnitsLe. A single byte left at the end would be dropped, so IsCleanString rejects
// odd sizes before it calls this.
std::u16string UnitsOf(const std::vector<BYTE>& data) {
  std::u16string units;
  for (size_t i = 0; i + 1 < data.size(); i += 2) {
    units.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  }
  return units;
}

// The line ending a raw line finishes with ("" for a last line without one).
std::string_view EndingOf(std::string_view raw) {
  // CR LF has to be tested first, because it also ends in a plain LF.
  if (raw.ends_with("\r\n")) return "\r\n";
  if (raw.ends_with("\n")) return "\n";
  if (raw.ends_with("\r")) return "\r";
  return "";
}

// Ends the text's last line before another is added. In a file whose lines
// end in CR LF, a carriage return already there is the first half of its
// ending.
void Terminate(std::string& text, std::string_view eol) {
  if (text.empty() || text.ends_with('\n')) return;
  if (text.ends_with('\r')) {
    // Only in a file whose lines end in a lone CR is that CR a complete ending; elsewhere the LF
    // completes it.
    if (eol != "\r") text += '\n';
    return;
  }
  text += eol;
}

// Whether the text's last line holds nothing but blanks.
bool EndsWithBlankLine(std::string_view text) {
  if (text.empty()) return false;
  // Takes off one ending only. "a\n\n" becomes "a\n", whose last line is empty, so the answer is
  // true; "a\n" becomes "a" and the answer is false.
  text.remove_suffix(EndingOf(text).size());
  size_t start = text.find_last_of("\r\n");
  std::string_view last = start == std::string_view::npos ? text : text.substr(start + 1);
  return Trim(last).empty();
}

// UTF-16LE (after its byte-order mark) into UTF-8; false on an odd size or
// a lone surrogate.
bool Utf16ToUtf8(std::string_view bytes, std::string* out, std::string* why) {
  if (bytes.size() % 2 != 0) return *why = "an odd number of bytes in UTF-16", false;
  std::u16string units(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    // The casts to unsigned char keep bytes from 80 up from being sign-extended into the other
    // half of the unit.
    units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  }
  out->clear();
  out->reserve(bytes.size());
  bool ok = ForEachCodePoint(units, [&](char32_t c) {
    text::AppendUtf8(*out, c);
    return true;
  });
  if (!ok) return *why = "invalid UTF-16", false;
  return true;
}

// The text has been checked as UTF-8 when it was read.
std::string Utf8ToUtf16Le(std::string_view text) {
  std::u16string units = text::Utf16(text);
  std::string out;
  out.reserve(2 + 2 * units.size());
  // The same mark that Parse looks for and skips, so a UTF-16 file is written back in a form it
  // recognises.
  out += "\xFF\xFE";
  for (char16_t u : units) {
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
  }
  return out;
}

}  // namespace

// Answers in the manner of RegQueryValueEx. The type is stored even when the buffer is too small,
// and a null data pointer with a size asks only for the length. For a 6-byte value and a 4-byte
// buffer, *size becomes 6, nothing is copied and ERROR_MORE_DATA is returned. With a null size
// nothing is copied either.
LONG AnswerQuery(const Value& value, LPDWORD type, LPBYTE data, LPDWORD size) {
  if (type != nullptr) *type = value.type;
  const DWORD needed = static_cast<DWORD>(value.data.size());
  if (size == nullptr) return ERROR_SUCCESS;
  if (data != nullptr && *size < needed) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  // An empty value's data pointer may be null, which memcpy must not be given, so a length of zero
  // skips the copy.
  if (data != nullptr && needed > 0) std::memcpy(data, value.data.data(), needed);
  *size = needed;
  return ERROR_SUCCESS;
}

// Gives the form in which key paths and value names are indexed, so every lookup has to fold the
// same way. Only A to Z change; other letters that differ in case stay distinct.
std::u16string Fold(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& u : out) {
    if (u >= u'A' && u <= u'Z') u = static_cast<char16_t>(u - u'A' + u'a');
  }
  return out;
}

bool IsValidValueName(std::u16string_view name) {
  return ForEachCodePoint(name, [](char32_t c) { return !IsControl(c); });
}

// The limit counts UTF-16 units, not characters. A backslash is refused because it separates the
// levels of a path, so one inside a name would read back as two keys.
bool IsValidKeyName(std::u16string_view name) {
  if (name.empty() || name.size() > kMaxKeyNameUnits) return false;
  return ForEachCodePoint(name, [](char32_t c) { return !IsControl(c) && c != '\\'; });
}

// Decides whether a string can be written in quotes and read back to the same bytes. It must have
// whole units, end in one zero and hold no other: 41 00 00 00 is clean, while 41 00 lacks its
// terminator and has to be written as hex.
bool IsCleanString(const std::vector<BYTE>& data) {
  if (data.size() < 2 || data.size() % 2 != 0) return false;
  std::u16string units = UnitsOf(data);
  if (units.back() != 0) return false;
  units.pop_back();
  // Tabs are fine in a line; other control characters are kept as bytes.
  return ForEachCodePoint(units, [](char32_t c) { return c == '\t' || !IsControl(c); });
}

// Chooses the readable forms only where they lose nothing; all else goes out as bytes with its
// type. A REG_SZ that is not clean becomes hex(1):, and a REG_DWORD that is not four bytes long
// becomes hex(4):. No data leaves nothing after the colon, which ParseBytes reads back as an empty
// value.
std::string FormatValueLine(std::u16string_view name, const Value& value, std::string_view eol) {
  std::string out = name.empty() ? "@" : Quote(name);
  out += '=';
  char number[16];
  if (value.type == REG_SZ && IsCleanString(value.data)) {
    std::u16string text = UnitsOf(value.data);
    // The terminating zero is not written; ParseText adds it again to each quoted value.
    text.pop_back();
    out += Quote(text);
  } else if (value.type == REG_DWORD && value.data.size() == 4) {
    DWORD n = static_cast<DWORD>(value.data[0]) | (static_cast<DWORD>(value.data[1]) << 8) |
              (static_cast<DWORD>(value.data[2]) << 16) | (static_cast<DWORD>(value.data[3]) << 24);
    std::snprintf(number, sizeof number, "dword:%08x", static_cast<unsigned>(n));
    out += number;
  } else {
    if (value.type == REG_BINARY) {
      out += "hex:";
    } else {
      // The longest result, "hex(ffffffff):", is 14 characters plus the terminator and fits the 16
      // bytes of number.
      std::snprintf(number, sizeof number, "hex(%x):", static_cast<unsigned>(value.type));
      out += number;
    }
    // Long lists wrap as the export tool wraps them: ",\" and an indent.
    size_t lineStart = 0;
    for (size_t i = 0; i < value.data.size(); ++i) {
      std::snprintf(number, sizeof number, "%02x", static_cast<unsigned>(value.data[i]));
      out += number;
      if (i + 1 == value.data.size()) break;
      out += ',';
      // The length is checked after each comma. A continuation line has 2 blanks and 3 characters
      // a byte, so 24 bytes make 74 and go on, while 25 make 77 and wrap. On the first line the
      // name and the prefix count too.
      if (out.size() - lineStart > 76) {
        out += '\\';
        out += eol;
        lineStart = out.size();
        out += "  ";
      }
    }
  }
  out += eol;
  return out;
}

Document::Document() {
  text_ = std::string(kHeader) + "\n\n";
  // The empty path stands for the hive itself, which exists even when the file names no key.
  keys_[u""];
}

// Accepts UTF-8 with or without its mark, and UTF-16LE with one. On failure the document is reset
// to an empty one, so no half-read state is left behind.
bool Document::Parse(std::string_view bytes, std::string* reason) {
  auto fail = [&](std::string why) {
    *reason = std::move(why);
    *this = Document();
    return false;
  };
  if (bytes.size() > kMaxFileBytes) {
    return fail("larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB");
  }
  Encoding encoding = Encoding::kUtf8;
  std::string text;
  std::string why;
  if (bytes.starts_with("\xFF\xFE")) {
    encoding = Encoding::kUtf16Le;
    if (!Utf16ToUtf8(bytes.substr(2), &text, &why)) return fail(why);
  } else if (bytes.starts_with("\xEF\xBB\xBF")) {
    encoding = Encoding::kUtf8Bom;
    text = bytes.substr(3);
  } else {
    text = bytes;
  }
  if (!ParseText(std::move(text), reason)) return false;
  // Set only after ParseText, which may replace the whole document with a fresh one and would lose
  // the encoding if it were stored earlier.
  encoding_ = encoding;
  return true;
}

// Reverses the decoding in Parse: the text is held as UTF-8 without a mark, and the file gets back
// the encoding it came in.
std::string Document::Bytes() const {
  switch (encoding_) {
    case Encoding::kUtf16Le:
      return Utf8ToUtf16Le(text_);
    case Encoding::kUtf8Bom:
      return "\xEF\xBB\xBF" + text_;
    case Encoding::kUtf8:
      break;
  }
  return text_;
}

// Removes the key and every key under it. Its parent, which existed through
// it, goes on existing: it gets an entry of its own if it had none.
void Document::DeleteKeys(const std::u16string& path) {
  // Deleting the hive itself empties it, but its own entry is put back at once.
  if (path.empty()) {
    keys_.clear();
    keys_[u""];
    return;
  }
  bool removed = keys_.erase(path) > 0;
  std::u16string below = path + u'\\';
  // The character after the backslash is ']', so the range from "a\" up to "a]" holds exactly the
  // paths that begin with "a\". Names such as "ab" or "a b" sort outside it and are kept.
  std::u16string past = path + static_cast<char16_t>(u'\\' + 1);
  auto from = keys_.lower_bound(below);
  auto to = keys_.lower_bound(past);
  // A key may exist only through the keys below it and have no entry to erase; finding some of
  // those counts as a removal too.
  removed |= from != to;
  keys_.erase(from, to);
  if (removed) {
    size_t slash = path.rfind(u'\\');
    keys_.try_emplace(slash == std::u16string::npos ? std::u16string() : path.substr(0, slash));
  }
}

// Reads the text in one pass, in file order, so a later line overrides or deletes what an earlier
// one set. Lines it does not understand under our hive fail the whole file rather than being
// dropped.
bool Document::ParseText(std::string whole, std::string* reason) {
  text_ = std::move(whole);
  keys_.clear();
  keys_[u""];
  eol_ = "\n";
  // A view of text_, as are the pieces cut from it below. The text must therefore be in its final
  // place before this and stay unchanged throughout the loop.
  std::string_view all = text_;
  size_t lineNumber = 0;
  auto fail = [&](size_t line, std::string_view why) {
    *reason = "line " + std::to_string(line) + ": " + std::string(why);
    *this = Document();
    return false;
  };
  // The next physical line from pos: its content and the offset past its
  // ending (LF, CR LF or a lone CR).
  bool eolKnown = false;
  auto next = [&](size_t pos, std::string_view* content) {
    size_t stop = all.find_first_of("\r\n", pos);
    if (stop == std::string_view::npos) {
      *content = all.substr(pos);
      return all.size();
    }
    *content = all.substr(pos, stop - pos);
    size_t past = stop + 1;
    if (all[stop] == '\r' && past < all.size() && all[past] == '\n') ++past;
    // The first ending found becomes the one for lines added later; in a file with mixed endings
    // the others stay as they are.
    if (!eolKnown) {
      eolKnown = true;
      eol_ = std::string(all.substr(stop, past - stop));
    }
    return past;
  };

  enum class Section { kNone, kOurs, kIgnored } section = Section::kNone;
  KeyEntry* current = nullptr;
  bool seenHeader = false;
  bool onlyBlank = true;
  size_t sections = 0;
  std::string joined;
  std::string why;
  for (size_t pos = 0; pos < all.size();) {
    size_t begin = pos;
    std::string_view content;
    pos = next(pos, &content);
    // A value continued over several lines reports most errors under its first line, so that
    // number is kept apart from the running count.
    size_t first = ++lineNumber;
    if (content.size() > kMaxLineBytes) {
      return fail(first, "a line longer than " + std::to_string(kMaxLineBytes >> 20) + " MiB");
    }
    if (!CheckLineText(content, &why)) return fail(first, why);
    std::string_view text = Trim(content);
    // Comments count as content. A file with nothing but blanks is taken as new, whereas one with
    // only comments and no header is refused.
    if (!text.empty()) onlyBlank = false;
    if (text.empty() || text.front() == ';') continue;
    if (!seenHeader) {
      if (text != kHeader) return fail(first, "not a registry export");
      seenHeader = true;
      continue;
    }
    if (text.front() == '[') {
      // Counts headings, not distinct keys: repeated, deleted and foreign ones all use up the
      // limit.
      if (++sections > kMaxSections) {
        return fail(first, "more than " + std::to_string(kMaxSections) + " keys");
      }
      if (text.size() < 2 || text.back() != ']')
        return fail(first, "a key without its closing ']'");
      std::string_view inner = text.substr(1, text.size() - 2);
      bool deletion = inner.starts_with('-');
      if (deletion) inner.remove_prefix(1);
      size_t slash = inner.find('\\');
      std::string_view hive = inner.substr(0, slash);
      // Equal length together with the prefix test makes this a full comparison without regard to
      // case, so a longer name that merely begins with the hive's is not ours.
      bool ours = hive.size() == kHive.size() && StartsWithNoCase(hive, kHive);
      std::u16string path;
      if (ours && slash != std::string_view::npos) {
        std::string_view rest = inner.substr(slash + 1);
        if (text::Utf16Length(rest) > kMaxKeyPathUnits) {
          return fail(first, "a key path longer than " + std::to_string(kMaxKeyPathUnits));
        }
        for (size_t from = 0;;) {
          size_t end = rest.find('\\', from);
          std::string_view part = rest.substr(from, end - from);
          // Catches doubled backslashes and one at the end of the path alike.
          if (part.empty()) return fail(first, "an empty key name");
          if (text::Utf16Length(part) > kMaxKeyNameUnits) {
            return fail(first, "a key name longer than " + std::to_string(kMaxKeyNameUnits));
          }
          if (end == std::string_view::npos) break;
          from = end + 1;
        }
        path = Fold(text::Utf16(rest));
      }
      // Cleared before DeleteKeys runs, since that may erase the entry this points to.
      current = nullptr;
      section = Section::kIgnored;
      // Other hives are kept as they are, unread; so are the lines under
      // a deleted key, which the export tool ignores too.
      if (ours && deletion) {
        DeleteKeys(path);
      } else if (ours) {
        current = &keys_[path];
        // A key without values takes its first one right below its heading. When a key has several
        // sections, the last one gets the new lines.
        current->insertAt = pos;
        section = Section::kOurs;
      }
      continue;
    }
    // Such lines have still passed the length and text checks above, and they remain in text_.
    if (section == Section::kIgnored) continue;
    if (section == Section::kNone) return fail(first, "a value outside any key");

    // A value: its name, '=', and what it holds, which a hex list may
    // continue over further lines (joined in place: a long list has
    // thousands of lines).
    std::string_view s = content;
    // The blanks can be skipped without a bounds check because the trimmed line was found not to
    // be empty.
    size_t p = 0;
    while (IsSpace(s[p])) ++p;
    std::u16string name;
    if (s[p] == '@') {
      // The name stays empty, which is how the key's default value is indexed and how
      // FormatValueLine knows to write '@' again.
      ++p;
    } else if (s[p] != '"') {
      return fail(first, "neither a key, a value nor a comment");
    } else if (!ParseQuoted(s, &p, &name, &why)) {
      return fail(first, why);
    }
    if (name.size() > kMaxValueNameUnits) {
      return fail(first, "a value name longer than " + std::to_string(kMaxValueNameUnits));
    }
    while (p < s.size() && IsSpace(s[p])) ++p;
    if (p >= s.size() || s[p] != '=') return fail(first, "no '=' after the value name");
    ++p;
    while (p < s.size() && IsSpace(s[p])) ++p;
    std::string_view rhs = TrimRight(s.substr(p));
    if (StartsWithNoCase(rhs, "hex") && rhs.ends_with('\\')) {
      joined.assign(rhs);
      for (bool more = true; more;) {
        if (pos >= all.size()) return fail(first, "the value's next line is missing");
        pos = next(pos, &content);
        ++lineNumber;
        if (content.size() > kMaxLineBytes) {
          return fail(lineNumber,
                      "a line longer than " + std::to_string(kMaxLineBytes >> 20) + " MiB");
        }
        if (!CheckLineText(content, &why)) return fail(lineNumber, why);
        // Drops the backslash, and blanks after it, before the next line is added: "hex:01,\"
        // followed by "  02" becomes "hex:01,02".
        joined.resize(TrimRight(joined).size() - 1);
        more = TrimRight(content).ends_with('\\');
        joined += TrimLeft(content);
        if (joined.size() > kMaxFileBytes) return fail(first, "a value longer than the file");
      }
      // From here rhs looks into joined instead of text_, so joined must not change until the
      // value has been parsed.
      rhs = TrimRight(std::string_view(joined));
    }
    Value value;
    if (rhs.starts_with('"')) {
      std::u16string string;
      size_t q = 0;
      if (!ParseQuoted(rhs, &q, &string, &why)) return fail(first, why);
      if (q != rhs.size()) return fail(first, "text after the closing quote");
      value.type = REG_SZ;
      PutUnitsLe(string, &value.data);
      // The terminator that the quoted form leaves out: "A" is held as 41 00 00 00.
      value.data.push_back(0);
      value.data.push_back(0);
    } else if (rhs == "-") {
      current->values.erase(Fold(name));
      // A value added later must come below this deletion line, or the next reading would delete
      // it again.
      current->insertAt = pos;
      continue;
    } else if (StartsWithNoCase(rhs, "dword:")) {
      DWORD n = 0;
      if (!ParseHexNumber(rhs.substr(6), 8, &n)) return fail(first, "a dword that is not hex");
      value.type = REG_DWORD;
      // Stored low byte first: dword:12345678 becomes 78 56 34 12.
      value.data = {static_cast<BYTE>(n), static_cast<BYTE>(n >> 8), static_cast<BYTE>(n >> 16),
                    static_cast<BYTE>(n >> 24)};
    } else if (StartsWithNoCase(rhs, "hex")) {
      std::string_view rest = rhs.substr(3);
      // Plain "hex:" means binary; a type in brackets replaces this, so "hex(7):" gives type 7.
      value.type = REG_BINARY;
      if (rest.starts_with('(')) {
        size_t close = rest.find(')');
        if (close == std::string_view::npos ||
            !ParseHexNumber(rest.substr(1, close - 1), 8, &value.type)) {
          return fail(first, "a hex(type) without a hex type");
        }
        rest.remove_prefix(close + 1);
      }
      if (!rest.starts_with(':')) return fail(first, "no ':' after hex");
      if (!ParseBytes(rest.substr(1), &value.data, &why)) return fail(first, why);
    } else {
      return fail(first, "a value of no known form");
    }
    if (value.data.size() > kMaxValueBytes) {
      return fail(first, "a value larger than " + std::to_string(kMaxValueBytes >> 20) + " MiB");
    }
    // A repeated name replaces both the value and its place, so that an edit changes the line that
    // counts. The range from begin to pos takes in continuation lines and the last line's ending.
    current->values[Fold(name)] = {std::move(value), begin, pos};
    current->insertAt = pos;
  }
  if (!seenHeader) {
    if (!onlyBlank) return fail(1, "not a registry export");
    // Nothing in it to keep: an empty file is a new one.
    *this = Document();
  }
  return true;
}

bool Document::KeyExists(std::u16string_view path) const {
  std::u16string folded = Fold(path);
  if (keys_.contains(folded)) return true;
  // A key implies its parents.
  folded += u'\\';
  // Entries are sorted, so if any key lies below this one, the first entry not less than "path\"
  // is such a key. With only "a\b\c" in the file, "a" and "a\b" exist too.
  auto below = keys_.lower_bound(folded);
  return below != keys_.end() && below->first.starts_with(folded);
}

// The result points into this document and is good only until the document changes. A key that
// exists merely as a parent has no entry, and so no values.
const Value* Document::Find(std::u16string_view path, std::u16string_view name) const {
  auto key = keys_.find(Fold(path));
  if (key == keys_.end()) return nullptr;
  auto value = key->second.values.find(Fold(name));
  return value == key->second.values.end() ? nullptr : &value->second.value;
}

// Works in three steps: turn the edits into changes and new keys, write out the new text, then
// parse it into result. This document stays as it was whatever happens. When nothing changes the
// call succeeds with *changed false and result is not filled, so the caller must look at that flag
// first.
bool Document::Apply(const std::vector<Edit>& edits, Document* result, bool* changed,
                     std::string* why) const {
  *changed = false;
  // Changes to the text, each at a place in it: a line replaced, or lines
  // inserted after a key's last line. New keys go to the end, in order.
  struct Change {
    // Offsets into text_ as it stands before any edit; because the output is built separately,
    // they need no adjusting as lines grow or shrink.
    size_t begin = 0;
    size_t end = 0;  // begin for an insertion
    std::u16string name;
    Value value;
    std::string ending;               // a replaced line keeps its own
    const Value* original = nullptr;  // what a replaced line holds now
  };
  struct NewKey {
    std::u16string path;
    std::vector<std::pair<std::u16string, Value>> values;
    std::map<std::u16string, size_t> valueOf;  // folded name
  };
  std::vector<Change> changes;
  std::map<std::pair<std::u16string, std::u16string>, size_t> changeOf;  // folded key, name
  std::vector<NewKey> newKeys;
  std::map<std::u16string, size_t> newKeyOf;  // folded path

  // A new key implies its parents, as an existing one does.
  auto newKeyExists = [&](const std::u16string& folded) {
    if (newKeyOf.contains(folded)) return true;
    std::u16string below = folded + u'\\';
    auto next = newKeyOf.lower_bound(below);
    return next != newKeyOf.end() && next->first.starts_with(below);
  };
  auto addNewKey = [&](const Edit& edit, const std::u16string& folded) -> NewKey& {
    // The size before the push is the index the new key will have. Indices are stored because
    // references into the vector do not survive its growth.
    auto [at, added] = newKeyOf.try_emplace(folded, newKeys.size());
    if (added) newKeys.push_back({edit.path, {}, {}});
    return newKeys[at->second];
  };
  auto setNewValue = [](NewKey& key, const Edit& edit) {
    auto [at, added] = key.valueOf.try_emplace(Fold(edit.name), key.values.size());
    if (added) {
      key.values.emplace_back(edit.name, edit.value);
    } else {
      key.values[at->second].second = edit.value;
    }
  };

  for (const Edit& edit : edits) {
    std::u16string folded = Fold(edit.path);
    if (!edit.isValue) {
      // A key that exists already, in the file or through this batch, needs no heading of its own.
      if (!KeyExists(edit.path) && !newKeyExists(folded)) addNewKey(edit, folded);
      continue;
    }
    // Looked up before the file's keys, so that all values set in a new key end up in its one
    // section.
    if (auto created = newKeyOf.find(folded); created != newKeyOf.end()) {
      setNewValue(newKeys[created->second], edit);
      continue;
    }
    auto key = keys_.find(folded);
    std::pair<std::u16string, std::u16string> id{folded, Fold(edit.name)};
    if (auto pending = changeOf.find(id); pending != changeOf.end()) {
      // Setting the same value twice in a batch yields one line, holding the last value given.
      changes[pending->second].value = edit.value;
      continue;
    }
    if (key != keys_.end()) {
      auto old = key->second.values.find(id.second);
      if (old != key->second.values.end()) {
        const ValueEntry& entry = old->second;
        // The line keeps its name as written and its own line ending.
        std::string_view raw = std::string_view(text_).substr(entry.begin, entry.end - entry.begin);
        size_t p = 0;
        std::u16string written;
        std::string ignored;
        while (IsSpace(raw[p])) ++p;
        // This text was parsed once already when the document was read, so the result needs no
        // check. For '@' the name stays empty and is written as '@' again.
        if (raw[p] == '"') ParseQuoted(raw, &p, &written, &ignored);
        changeOf[id] = changes.size();
        changes.push_back({entry.begin, entry.end, written, edit.value, std::string(EndingOf(raw)),
                           &entry.value});
        continue;
      }
      // A key that has an entry but no heading in the text offers no place to insert at; its value
      // goes on to a new section at the end.
      if (key->second.insertAt != kNoLine) {
        changeOf[id] = changes.size();
        size_t at = key->second.insertAt;
        changes.push_back({at, at, edit.name, edit.value, eol_, nullptr});
        continue;
      }
    }
    setNewValue(addNewKey(edit, folded), edit);
  }

  // A value set back to what the file holds changes nothing.
  std::erase_if(changes, [](const Change& change) {
    // Compared only after the whole batch, so changing 1 to 2 and back to 1 leaves the file alone.
    // Inserted lines have no original and stay.
    return change.original != nullptr && *change.original == change.value;
  });
  if (changes.empty() && newKeys.empty()) return true;
  // The sort must be stable: several values inserted in one key share a place and keep the order
  // of the batch.
  std::stable_sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) {
    // Lines inserted at a place come before a line replaced from there.
    if (a.begin != b.begin) return a.begin < b.begin;
    // With the opposite order, copied would already lie past the insertion's begin, and the
    // unsigned subtraction below would wrap.
    return (a.begin == a.end) > (b.begin == b.end);
  });

  std::string out;
  out.reserve(text_.size() + 256);
  size_t copied = 0;
  for (const Change& change : changes) {
    out.append(text_, copied, change.begin - copied);
    copied = change.end;
    if (change.begin == change.end) {
      Terminate(out, eol_);
      out += FormatValueLine(change.name, change.value, eol_);
    } else if (change.ending.empty()) {
      std::string line = FormatValueLine(change.name, change.value, eol_);
      // The replaced line was the last one and had no ending, so the one FormatValueLine adds is
      // cut off again.
      line.resize(line.size() - eol_.size());
      out += line;
    } else {
      out += FormatValueLine(change.name, change.value, change.ending);
    }
  }
  out.append(text_, copied, std::string::npos);
  for (const NewKey& key : newKeys) {
    Terminate(out, eol_);
    if (!out.empty() && !EndsWithBlankLine(out)) out += eol_;
    // Written with the caller's spelling of the path; folding serves the index alone.
    out +=
        "[" + std::string(kHive) + (key.path.empty() ? "" : "\\" + text::Utf8(key.path)) + "]" + eol_;
    for (const auto& [name, value] : key.values) out += FormatValueLine(name, value, eol_);
    // The blank line left here is what the next new key finds, so sections are separated by one
    // blank line, not two.
    out += eol_;
  }
  if (out.size() > kMaxFileBytes) {
    *why = "the file would be larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB";
    return false;
  }
  // Parsing the new text gives result its fresh offsets and also proves that what will be saved
  // can be read back; a batch that fails here changes nothing.
  if (!result->ParseText(std::move(out), why)) return false;
  // ParseText does not set the encoding from the text, so it has to be carried over for Bytes to
  // keep the file's form.
  result->encoding_ = encoding_;
  *changed = true;
  return true;
}

}  // namespace platform::registry
