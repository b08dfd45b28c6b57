// Reading and editing the registry file's text.
#include "registry_text.h"

#include <cstdio>
#include <iterator>

namespace platform::registry {

namespace {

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

bool IsControl(char32_t c) {
  return c < 0x20 || c == 0x7F;
}

// Checks one line's UTF-8; a null byte or a carriage return inside a line
// is no text we write or read.
bool CheckLineText(std::string_view s, std::string* why) {
  for (size_t i = 0; i < s.size();) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    if (b == 0) return *why = "a null byte", false;
    if (b == '\r') return *why = "a carriage return inside the line", false;
    if (b < 0x80) {
      ++i;
      continue;
    }
    size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
    if (length == 0 || b > 0xF4 || i + length > s.size()) return *why = "invalid UTF-8", false;
    char32_t c = b & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
      unsigned char t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) return *why = "invalid UTF-8", false;
      c = (c << 6) | (t & 0x3F);
    }
    bool overlong = (length == 3 && c < 0x800) || (length == 4 && c < 0x10000);
    if (overlong || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      return *why = "invalid UTF-8", false;
    }
    i += length;
  }
  return true;
}

// The text has been checked by CheckLineText.
std::u16string FromUtf8(std::string_view s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    size_t length = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    char32_t c = length == 1 ? b : b & (0x7F >> length);
    for (size_t k = 1; k < length; ++k)
      c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += length;
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

// Calls f with each code point; false when the UTF-16 is not valid.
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

void PutUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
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

// The quoted form's body: UTF-8 with '\' and '"' escaped. The text is
// valid UTF-16 (the callers check).
std::string Quote(std::u16string_view text) {
  std::string out = "\"";
  ForEachCodePoint(text, [&](char32_t c) {
    if (c == '\\' || c == '"') out.push_back('\\');
    PutUtf8(out, c);
    return true;
  });
  out.push_back('"');
  return out;
}

std::string ToUtf8(std::u16string_view text) {
  std::string out;
  ForEachCodePoint(text, [&](char32_t c) {
    PutUtf8(out, c);
    return true;
  });
  return out;
}

// Reads a quoted text starting at s[*pos] == '"'; *pos ends past the
// closing quote.
bool ParseQuoted(std::string_view s, size_t* pos, std::u16string* out, std::string* why) {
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
      c = s[++p];
    }
    bytes.push_back(c);
  }
  *pos = p + 1;
  *out = FromUtf8(bytes);
  return true;
}

// Where the value part of a value line starts, or npos.
size_t ValueStart(std::string_view s) {
  size_t p = 0;
  while (p < s.size() && IsSpace(s[p])) ++p;
  if (p < s.size() && s[p] == '@') {
    ++p;
  } else if (p < s.size() && s[p] == '"') {
    std::u16string name;
    std::string why;
    if (!ParseQuoted(s, &p, &name, &why)) return std::string_view::npos;
  } else {
    return std::string_view::npos;
  }
  while (p < s.size() && IsSpace(s[p])) ++p;
  if (p >= s.size() || s[p] != '=') return std::string_view::npos;
  ++p;
  while (p < s.size() && IsSpace(s[p])) ++p;
  return p;
}

// A hex value whose line ends in '\' goes on in the next line.
bool Continues(std::string_view s) {
  size_t p = ValueStart(s);
  if (p == std::string_view::npos || !StartsWithNoCase(s.substr(p), "hex")) return false;
  std::string_view rest = TrimRight(s);
  return !rest.empty() && rest.back() == '\\';
}

bool ParseBytes(std::string_view list, std::vector<BYTE>* out, std::string* why) {
  out->clear();
  if (Trim(list).empty()) return true;
  size_t start = 0;
  for (;;) {
    size_t comma = list.find(',', start);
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

void PutUnitsLe(std::u16string_view text, std::vector<BYTE>* out) {
  for (char16_t u : text) {
    out->push_back(static_cast<BYTE>(u & 0xFF));
    out->push_back(static_cast<BYTE>(u >> 8));
  }
}

std::u16string UnitsOf(const std::vector<BYTE>& data) {
  std::u16string units;
  for (size_t i = 0; i + 1 < data.size(); i += 2) {
    units.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  }
  return units;
}

// The line ending a raw line finishes with ("" for a last line without one).
std::string_view EndingOf(std::string_view raw) {
  if (raw.ends_with("\r\n")) return "\r\n";
  if (raw.ends_with("\n")) return "\n";
  return "";
}

// Ends the file's last line before another is added; a carriage return
// already there is the first half of its ending.
void Terminate(std::string& raw, std::string_view eol) {
  if (raw.ends_with('\n')) return;
  raw += raw.ends_with('\r') ? "\n" : eol;
}

}  // namespace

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

bool IsValidKeyName(std::u16string_view name) {
  if (name.empty() || name.size() > kMaxKeyNameUnits) return false;
  return ForEachCodePoint(name, [](char32_t c) { return !IsControl(c) && c != '\\'; });
}

bool IsCleanString(const std::vector<BYTE>& data) {
  if (data.size() < 2 || data.size() % 2 != 0) return false;
  std::u16string units = UnitsOf(data);
  if (units.back() != 0) return false;
  units.pop_back();
  // Tabs are fine in a line; other control characters are kept as bytes.
  return ForEachCodePoint(units, [](char32_t c) { return c == '\t' || !IsControl(c); });
}

std::string FormatValueLine(std::u16string_view name, const Value& value, std::string_view eol) {
  std::string out = name.empty() ? "@" : Quote(name);
  out += '=';
  char number[16];
  if (value.type == REG_SZ && IsCleanString(value.data)) {
    std::u16string text = UnitsOf(value.data);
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
  Line header;
  header.raw = std::string(kHeader) + "\n";
  header.kind = Kind::kHeaderLine;
  Line blank;
  blank.raw = "\n";
  blank.kind = Kind::kBlank;
  lines_ = {header, blank};
  Replay();
}

bool Document::Parse(std::string_view bytes, std::string* reason) {
  struct Physical {
    std::string_view raw;
    std::string_view content;
  };
  std::vector<Physical> physical;
  bool eolKnown = false;
  eol_ = "\n";
  for (size_t start = 0; start < bytes.size();) {
    size_t newline = bytes.find('\n', start);
    size_t end = newline == std::string_view::npos ? bytes.size() : newline + 1;
    Physical line{bytes.substr(start, end - start), {}};
    line.content = line.raw;
    if (line.content.ends_with('\n')) line.content.remove_suffix(1);
    if (line.content.ends_with('\r')) line.content.remove_suffix(1);
    if (start == 0 && line.content.starts_with("\xEF\xBB\xBF")) line.content.remove_prefix(3);
    if (!eolKnown && newline != std::string_view::npos) {
      eolKnown = true;
      if (line.raw.ends_with("\r\n")) eol_ = "\r\n";
    }
    physical.push_back(line);
    start = end;
  }

  std::vector<Line> lines;
  auto fail = [&](size_t index, std::string_view why) {
    *reason = "line " + std::to_string(index + 1) + ": " + std::string(why);
    *this = Document();
    return false;
  };
  enum class Section { kNone, kOurs, kIgnored } section = Section::kNone;
  bool seenHeader = false;
  bool onlyBlank = true;
  for (size_t i = 0; i < physical.size(); ++i) {
    std::string why;
    if (!CheckLineText(physical[i].content, &why)) return fail(i, why);
    size_t first = i;
    Line line;
    line.raw = physical[i].raw;
    std::string_view text = Trim(physical[i].content);
    if (!text.empty()) onlyBlank = false;
    if (text.empty()) {
      line.kind = Kind::kBlank;
    } else if (text.front() == ';') {
      line.kind = Kind::kComment;
    } else if (!seenHeader) {
      if (text != kHeader) return fail(i, "not a registry export");
      line.kind = Kind::kHeaderLine;
      seenHeader = true;
    } else if (text.front() == '[') {
      if (text.size() < 2 || text.back() != ']') return fail(i, "a key without its closing ']'");
      std::string_view inner = text.substr(1, text.size() - 2);
      line.kind = Kind::kSection;
      if (inner.starts_with('-')) {
        line.kind = Kind::kDeleteSection;
        inner.remove_prefix(1);
      }
      size_t slash = inner.find('\\');
      std::string_view hive = inner.substr(0, slash);
      line.ours = hive.size() == kHive.size() && StartsWithNoCase(hive, kHive);
      if (line.ours && slash != std::string_view::npos) {
        std::string_view path = inner.substr(slash + 1);
        for (size_t from = 0;;) {
          size_t next = path.find('\\', from);
          if (next == from || from == path.size()) return fail(i, "an empty key name");
          if (next == std::string_view::npos) break;
          from = next + 1;
        }
        line.path = Fold(FromUtf8(path));
      }
      // Other hives are kept as they are, unread; so are the lines under
      // a deleted key, which the export tool ignores too.
      section = line.ours && line.kind == Kind::kSection ? Section::kOurs : Section::kIgnored;
    } else if (section == Section::kIgnored) {
      line.kind = Kind::kOther;
    } else if (section == Section::kNone) {
      return fail(i, "a value outside any key");
    } else {
      std::string joined(physical[i].content);
      // Joined in place: a long list has thousands of lines.
      for (bool more = Continues(joined); more;) {
        if (i + 1 >= physical.size()) return fail(first, "the value's next line is missing");
        ++i;
        if (!CheckLineText(physical[i].content, &why)) return fail(i, why);
        line.raw += physical[i].raw;
        joined.resize(TrimRight(joined).size() - 1);
        std::string_view next = TrimRight(physical[i].content);
        more = next.ends_with('\\');
        joined += TrimLeft(physical[i].content);
      }
      std::string_view s = joined;
      size_t p = 0;
      while (IsSpace(s[p])) ++p;
      if (s[p] == '@') {
        ++p;
      } else if (s[p] != '"') {
        return fail(first, "neither a key, a value nor a comment");
      } else if (!ParseQuoted(s, &p, &line.name, &why)) {
        return fail(first, why);
      }
      size_t start = ValueStart(s);
      if (start == std::string_view::npos) return fail(first, "no '=' after the value name");
      std::string_view rhs = TrimRight(s.substr(start));
      line.kind = Kind::kValue;
      if (rhs.starts_with('"')) {
        std::u16string string;
        size_t q = 0;
        if (!ParseQuoted(rhs, &q, &string, &why)) return fail(first, why);
        if (q != rhs.size()) return fail(first, "text after the closing quote");
        line.value.type = REG_SZ;
        PutUnitsLe(string, &line.value.data);
        line.value.data.push_back(0);
        line.value.data.push_back(0);
      } else if (rhs == "-") {
        line.kind = Kind::kDeleteValue;
      } else if (StartsWithNoCase(rhs, "dword:")) {
        DWORD n = 0;
        if (!ParseHexNumber(rhs.substr(6), 8, &n)) return fail(first, "a dword that is not hex");
        line.value.type = REG_DWORD;
        line.value.data = {static_cast<BYTE>(n), static_cast<BYTE>(n >> 8),
                           static_cast<BYTE>(n >> 16), static_cast<BYTE>(n >> 24)};
      } else if (StartsWithNoCase(rhs, "hex")) {
        std::string_view rest = rhs.substr(3);
        line.value.type = REG_BINARY;
        if (rest.starts_with('(')) {
          size_t close = rest.find(')');
          if (close == std::string_view::npos ||
              !ParseHexNumber(rest.substr(1, close - 1), 8, &line.value.type)) {
            return fail(first, "a hex(type) without a hex type");
          }
          rest.remove_prefix(close + 1);
        }
        if (!rest.starts_with(':')) return fail(first, "no ':' after hex");
        if (!ParseBytes(rest.substr(1), &line.value.data, &why)) return fail(first, why);
      } else {
        return fail(first, "a value of no known form");
      }
    }
    lines.push_back(std::move(line));
  }
  if (!seenHeader) {
    if (!onlyBlank) return fail(0, "not a registry export");
    // Nothing in it to keep: an empty file is a new one.
    *this = Document();
    return true;
  }
  lines_ = std::move(lines);
  Replay();
  return true;
}

std::string Document::Text() const {
  std::string text;
  for (const Line& line : lines_) text += line.raw;
  return text;
}

void Document::Replay() {
  keys_.clear();
  keys_[u""];
  auto ensure = [&](const std::u16string& path) -> KeyEntry& {
    for (size_t slash = path.find(u'\\'); slash != std::u16string::npos;
         slash = path.find(u'\\', slash + 1)) {
      keys_[path.substr(0, slash)];
    }
    return keys_[path];
  };
  KeyEntry* current = nullptr;
  for (size_t i = 0; i < lines_.size(); ++i) {
    const Line& line = lines_[i];
    switch (line.kind) {
      case Kind::kSection:
        current = nullptr;
        if (line.ours) {
          current = &ensure(line.path);
          current->insertAfter = i;
        }
        break;
      case Kind::kDeleteSection:
        current = nullptr;
        if (line.ours) {
          for (auto it = keys_.begin(); it != keys_.end();) {
            const std::u16string& path = it->first;
            bool inside = line.path.empty() || path == line.path ||
                          (path.starts_with(line.path) && path[line.path.size()] == u'\\');
            it = inside ? keys_.erase(it) : std::next(it);
          }
          keys_[u""];
        }
        break;
      case Kind::kValue:
        if (current != nullptr) {
          current->values[Fold(line.name)] = {line.name, line.value, i};
          current->insertAfter = i;
        }
        break;
      case Kind::kDeleteValue:
        if (current != nullptr) {
          current->values.erase(Fold(line.name));
          current->insertAfter = i;
        }
        break;
      default:
        break;
    }
  }
}

bool Document::KeyExists(std::u16string_view path) const {
  return keys_.contains(Fold(path));
}

const Value* Document::Find(std::u16string_view path, std::u16string_view name) const {
  auto key = keys_.find(Fold(path));
  if (key == keys_.end()) return nullptr;
  auto value = key->second.values.find(Fold(name));
  return value == key->second.values.end() ? nullptr : &value->second.value;
}

void Document::Insert(size_t after, Line line) {
  Terminate(lines_[after].raw, eol_);
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(after) + 1, std::move(line));
}

void Document::AppendSection(std::u16string_view path, const Line* value) {
  if (!lines_.empty()) Terminate(lines_.back().raw, eol_);
  Line blank;
  blank.raw = eol_;
  blank.kind = Kind::kBlank;
  if (!lines_.empty() && lines_.back().kind != Kind::kBlank) lines_.push_back(blank);
  Line section;
  section.raw = "[" + std::string(kHive) + (path.empty() ? "" : "\\" + ToUtf8(path)) + "]" + eol_;
  section.kind = Kind::kSection;
  section.ours = true;
  section.path = Fold(path);
  lines_.push_back(std::move(section));
  if (value != nullptr) lines_.push_back(*value);
  lines_.push_back(blank);
}

bool Document::CreateKey(std::u16string_view path) {
  if (KeyExists(path)) return false;
  AppendSection(path, nullptr);
  Replay();
  return true;
}

bool Document::SetValue(std::u16string_view path, std::u16string_view name, const Value& value) {
  Line line;
  line.kind = Kind::kValue;
  line.ours = true;
  line.name = std::u16string(name);
  line.value = value;
  auto key = keys_.find(Fold(path));
  if (key != keys_.end()) {
    auto old = key->second.values.find(Fold(name));
    if (old != key->second.values.end()) {
      if (old->second.value == value) return false;
      // The line keeps its name as written and its own line ending.
      Line& target = lines_[old->second.line];
      std::string_view ending = EndingOf(target.raw);
      target.raw = FormatValueLine(old->second.name, value, ending.empty() ? eol_ : ending);
      if (ending.empty()) target.raw.resize(target.raw.size() - eol_.size());
      target.value = value;
      Replay();
      return true;
    }
    if (key->second.insertAfter != kNoLine) {
      line.raw = FormatValueLine(name, value, eol_);
      Insert(key->second.insertAfter, std::move(line));
      Replay();
      return true;
    }
  }
  line.raw = FormatValueLine(name, value, eol_);
  AppendSection(path, &line);
  Replay();
  return true;
}

}  // namespace platform::registry
