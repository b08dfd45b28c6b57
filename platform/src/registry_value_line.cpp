/*
 * Turns one registry value into its file line or lines and reads such lines back. Reading goes in
 * two steps: ParseValueHead splits off the name and hands on the data text, then ParseValueData
 * turns that text, with any continuation lines already joined by the caller, into type and bytes.
 * FormatValueLine goes the other way and picks the most readable form that still gives back the
 * same type and bytes. The functions share no state, and the parsers report bad input by returning
 * false with a reason in why.
 */
#include "registry_value_line.h"

#include <cstdio>
#include <cstring>

#include "registry_syntax.h"
#include "utf8.h"

namespace platform::registry {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads 1 to maxDigits hex digits that make up all of s.
bool ParseHexNumber(std::string_view s, size_t maxDigits, DWORD* out) {
  // The digit limit also keeps n from overflowing: callers pass 2 or 8, and 8 hex digits just fill
  // a DWORD.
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

// The quoted form's body: UTF-8 with '\' and '"' escaped. The text is
// valid UTF-16 (the callers check).
std::string Quote(std::u16string_view text) {
  std::string out = "\"";
  text::ForEachCodePoint(text, [&](char32_t c) {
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
  std::string bytes;
  size_t p = *pos + 1;
  for (;; ++p) {
    // The comma operator stores the reason first and then makes false the returned value; the
    // other parsers here fail the same way.
    if (p >= s.size()) return *why = "a text without its closing quote", false;
    char c = s[p];
    if (c == '"') break;
    if (c == '\\') {
      if (p + 1 >= s.size() || (s[p + 1] != '\\' && s[p + 1] != '"')) {
        return *why = "an escape other than \\\\ or \\\"", false;
      }
      // Stepping onto the escaped character here keeps an escaped quote from being taken for the
      // closing one.
      c = s[++p];
    }
    // Bytes are gathered as UTF-8 and converted once at the end. Bytes of a multi-byte character
    // are all 0x80 or above, so none can be mistaken for a quote or a backslash.
    bytes.push_back(c);
  }
  *pos = p + 1;
  *out = text::Utf16(bytes);
  return true;
}

bool ParseBytes(std::string_view list, std::vector<BYTE>* out, std::string* why) {
  out->clear();
  if (Trim(list).empty()) return true;
  size_t start = 0;
  for (;;) {
    size_t comma = list.find(',', start);
    // Without a further comma the count is huge, and substr cuts it to the end of the list.
    std::string_view token = Trim(list.substr(start, comma - start));
    bool last = comma == std::string_view::npos;
    // A comma after the last byte is harmless.
    if (token.empty() && last && !out->empty()) break;
    DWORD byte = 0;
    // An empty token fails here too, so "01,,02" and a lone "," are refused while "01,02," passes.
    if (!ParseHexNumber(token, 2, &byte)) return *why = "a byte that is not two hex digits", false;
    out->push_back(static_cast<BYTE>(byte));
    if (last) break;
    start = comma + 1;
  }
  return true;
}

std::u16string UnitsOf(const std::vector<BYTE>& data) {
  return text::Utf16FromLe(
      std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

}  // namespace

LONG AnswerQuery(const Value& value, LPDWORD type, LPBYTE data, LPDWORD size) {
  if (type != nullptr) *type = value.type;
  const DWORD needed = static_cast<DWORD>(value.data.size());
  if (size == nullptr) return ERROR_SUCCESS;
  // *size comes in as the room in data and goes out as the bytes needed. Too small a buffer is
  // left untouched, though the type has been given already.
  if (data != nullptr && *size < needed) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  if (data != nullptr && needed > 0) std::memcpy(data, value.data.data(), needed);
  *size = needed;
  return ERROR_SUCCESS;
}

bool IsCleanString(const std::vector<BYTE>& data) {
  // At least one whole unit must be there, so back() and pop_back() below never meet an empty
  // string.
  if (data.size() < 2 || data.size() % 2 != 0) return false;
  std::u16string units = UnitsOf(data);
  if (units.back() != 0) return false;
  units.pop_back();
  // Tabs are fine in a line; other control characters are kept as bytes.
  return text::ForEachCodePoint(units, [](char32_t c) { return c == '\t' || !IsControl(c); });
}

std::string FormatValueLine(std::u16string_view name, const Value& value, std::string_view eol) {
  std::string out = name.empty() ? "@" : Quote(name);
  out += '=';
  char number[16];
  // A REG_SZ that fails this test, such as one with no bytes at all, falls through to the hex(1):
  // form, which keeps its bytes exactly.
  if (value.type == REG_SZ && IsCleanString(value.data)) {
    std::u16string text = UnitsOf(value.data);
    // The closing null is not written; ParseValueData puts it back.
    text.pop_back();
    out += Quote(text);
  } else if (value.type == REG_DWORD && value.data.size() == 4) {
    // The bytes are stored lowest first: 2a 00 00 00 becomes dword:0000002a. A REG_DWORD of any
    // other length is written as hex(4): instead.
    DWORD n = static_cast<DWORD>(value.data[0]) | (static_cast<DWORD>(value.data[1]) << 8) |
              (static_cast<DWORD>(value.data[2]) << 16) | (static_cast<DWORD>(value.data[3]) << 24);
    std::snprintf(number, sizeof number, "dword:%08x", static_cast<unsigned>(n));
    out += number;
  } else {
    if (value.type == REG_BINARY) {
      out += "hex:";
    } else {
      std::snprintf(number, sizeof number, "hex(%x):", static_cast<unsigned>(value.type));
      out += number;
    }
    // Long lists wrap as the export tool wraps them: ",\" and an indent.
    size_t lineStart = 0;
    for (size_t i = 0; i < value.data.size(); ++i) {
      std::snprintf(number, sizeof number, "%02x", static_cast<unsigned>(value.data[i]));
      out += number;
      // Leaving before the comma means that a list never ends in "," or in a '\' that would claim
      // the next line.
      if (i + 1 == value.data.size()) break;
      out += ',';
      // The name counts towards the first line's length. After "a"=hex: (8 characters) each byte
      // adds 3, so the line breaks after 23 bytes, at 77 characters plus the '\'.
      if (out.size() - lineStart > 76) {
        out += '\\';
        out += eol;
        // Taken before the indent, so the two blanks count towards the next line's length.
        lineStart = out.size();
        out += "  ";
      }
    }
  }
  out += eol;
  return out;
}

// The line is not blank: something other than blanks comes before its end.
bool ParseValueHead(std::string_view line, std::u16string* name, std::string_view* data,
                    std::string* why) {
  size_t p = 0;
  while (p < line.size() && IsSpace(line[p])) ++p;
  name->clear();
  if (p < line.size() && line[p] == '@') {
    ++p;
  } else if (p >= line.size() || line[p] != '"') {
    return *why = "neither a key, a value nor a comment", false;
  } else if (!ParseQuoted(line, &p, name, why)) {
    return false;
  }
  // Counted in UTF-16 units after the escapes are resolved, not in bytes of the line.
  if (name->size() > kMaxValueNameUnits) {
    return *why = "a value name longer than " + std::to_string(kMaxValueNameUnits), false;
  }
  while (p < line.size() && IsSpace(line[p])) ++p;
  if (p >= line.size() || line[p] != '=') return *why = "no '=' after the value name", false;
  ++p;
  while (p < line.size() && IsSpace(line[p])) ++p;
  *data = TrimRight(line.substr(p));
  return true;
}

bool ContinuesOnNextLine(std::string_view data) {
  // Only hex data can go on, so a quoted text that ends in a backslash does not swallow the next
  // line. The test needs data without trailing blanks, as ParseValueHead gives it.
  return StartsWithNoCase(data, "hex") && data.ends_with('\\');
}

bool ParseValueData(std::string_view data, Value* value, bool* removed, std::string* why) {
  *removed = false;
  *value = Value();
  if (data.starts_with('"')) {
    std::u16string string;
    size_t q = 0;
    if (!ParseQuoted(data, &q, &string, why)) return false;
    if (q != data.size()) return *why = "text after the closing quote", false;
    value->type = REG_SZ;
    std::string bytes;
    // The text is stored as UTF-16LE with a null unit after it: "ab" becomes 61 00 62 00 00 00,
    // and an empty text 00 00.
    text::AppendUtf16Le(bytes, string);
    value->data.assign(bytes.begin(), bytes.end());
    value->data.push_back(0);
    value->data.push_back(0);
  } else if (data == "-") {
    *removed = true;
    return true;
  } else if (StartsWithNoCase(data, "dword:")) {
    DWORD n = 0;
    if (!ParseHexNumber(data.substr(6), 8, &n)) return *why = "a dword that is not hex", false;
    value->type = REG_DWORD;
    value->data = {static_cast<BYTE>(n), static_cast<BYTE>(n >> 8), static_cast<BYTE>(n >> 16),
                   static_cast<BYTE>(n >> 24)};
  } else if (StartsWithNoCase(data, "hex")) {
    std::string_view rest = data.substr(3);
    value->type = REG_BINARY;
    if (rest.starts_with('(')) {
      // For "(2):41,00" close is 2, the type is read from "2", and ":41,00" is left for the byte
      // list.
      size_t close = rest.find(')');
      if (close == std::string_view::npos ||
          !ParseHexNumber(rest.substr(1, close - 1), 8, &value->type)) {
        return *why = "a hex(type) without a hex type", false;
      }
      rest.remove_prefix(close + 1);
    }
    if (!rest.starts_with(':')) return *why = "no ':' after hex", false;
    if (!ParseBytes(rest.substr(1), &value->data, why)) return false;
  } else {
    return *why = "a value of no known form", false;
  }
  // For a text the two bytes of its closing null count towards the limit.
  if (value->data.size() > kMaxValueBytes) {
    return *why = "a value larger than " + std::to_string(kMaxValueBytes >> 20) + " MiB", false;
  }
  return true;
}

std::u16string WrittenName(std::string_view line) {
  size_t p = 0;
  std::u16string written;
  std::string ignored;
  while (p < line.size() && IsSpace(line[p])) ++p;
  // The result can be ignored because ParseQuoted sets the name only once it has found the closing
  // quote; a broken line gives an empty name.
  if (p < line.size() && line[p] == '"') ParseQuoted(line, &p, &written, &ignored);
  return written;
}

}  // namespace platform::registry
