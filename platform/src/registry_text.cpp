// Reading and editing the registry file's text: its lines, its sections
// (keys) and, through registry_value_line.h, its values.
#include "registry_text.h"

#include <algorithm>
#include <iterator>

#include "registry_syntax.h"
#include "utf8.h"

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

// The text's physical lines, each checked as it is read: no longer than
// kMaxLineBytes, and UTF-8 without a null byte or a carriage return inside.
// A line ends in LF, CR LF or a lone CR.
class Lines {
 public:
  explicit Lines(std::string_view all) : all_(all) {}

  bool AtEnd() const { return pos_ >= all_.size(); }
  // Where the next line begins.
  size_t Offset() const { return pos_; }
  // The line read last, counted from 1.
  size_t Number() const { return number_; }
  // The first line ending of the text ("" until a line has ended).
  std::string_view FirstEnding() const { return firstEnding_; }

  // The next line without its ending; false, with why, when it breaks a
  // rule.
  bool Next(std::string_view* content, std::string* why) {
    ++number_;
    const size_t stop = all_.find_first_of("\r\n", pos_);
    if (stop == std::string_view::npos) {
      *content = all_.substr(pos_);
      pos_ = all_.size();
    } else {
      *content = all_.substr(pos_, stop - pos_);
      size_t past = stop + 1;
      if (all_[stop] == '\r' && past < all_.size() && all_[past] == '\n') ++past;
      if (firstEnding_.empty()) firstEnding_ = all_.substr(stop, past - stop);
      pos_ = past;
    }
    if (content->size() > kMaxLineBytes) {
      *why = "a line longer than " + std::to_string(kMaxLineBytes >> 20) + " MiB";
      return false;
    }
    return CheckLineText(*content, why);
  }

 private:
  std::string_view all_;
  size_t pos_ = 0;
  size_t number_ = 0;
  std::string_view firstEnding_;
};

// What a section line ("[key]", trimmed) names: a key of our hive (path
// relative to it, folded), or of another hive, which is kept unread; a
// deletion ("[-key]") removes the key and its subkeys.
struct Section {
  bool ours = false;
  bool deletion = false;
  std::u16string path;
};

bool ParseSectionLine(std::string_view text, Section* section, std::string* why) {
  if (text.size() < 2 || text.back() != ']') return *why = "a key without its closing ']'", false;
  std::string_view inner = text.substr(1, text.size() - 2);
  section->deletion = inner.starts_with('-');
  if (section->deletion) inner.remove_prefix(1);
  const size_t slash = inner.find('\\');
  const std::string_view hive = inner.substr(0, slash);
  section->ours = hive.size() == kHive.size() && StartsWithNoCase(hive, kHive);
  section->path.clear();
  if (!section->ours || slash == std::string_view::npos) return true;
  const std::string_view rest = inner.substr(slash + 1);
  if (text::Utf16Length(rest) > kMaxKeyPathUnits) {
    return *why = "a key path longer than " + std::to_string(kMaxKeyPathUnits), false;
  }
  for (size_t from = 0;;) {
    const size_t end = rest.find('\\', from);
    const std::string_view part = rest.substr(from, end - from);
    if (part.empty()) return *why = "an empty key name", false;
    if (text::Utf16Length(part) > kMaxKeyNameUnits) {
      return *why = "a key name longer than " + std::to_string(kMaxKeyNameUnits), false;
    }
    if (end == std::string_view::npos) break;
    from = end + 1;
  }
  section->path = Fold(text::Utf16(rest));
  return true;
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

}  // namespace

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
  return text::ForEachCodePoint(name, [](char32_t c) { return !IsControl(c); });
}

bool IsValidKeyName(std::u16string_view name) {
  if (name.empty() || name.size() > kMaxKeyNameUnits) return false;
  return text::ForEachCodePoint(name, [](char32_t c) { return !IsControl(c) && c != '\\'; });
}

Document::Document() {
  text_ = std::string(kHeader) + "\n\n";
  // The empty path stands for the hive itself, which exists even when the file names no key.
  keys_[u""];
}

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
  if (bytes.starts_with("\xFF\xFE")) {
    encoding = Encoding::kUtf16Le;
    const std::string_view units = bytes.substr(2);
    if (units.size() % 2 != 0) return fail("an odd number of bytes in UTF-16");
    if (!text::Utf16LeToUtf8(units, &text)) return fail("invalid UTF-16");
  } else if (bytes.starts_with("\xEF\xBB\xBF")) {
    encoding = Encoding::kUtf8Bom;
    text = bytes.substr(3);
  } else {
    text = bytes;
  }
  if (!ParseText(std::move(text), reason)) return false;
  encoding_ = encoding;
  return true;
}

std::string Document::Bytes() const {
  switch (encoding_) {
    case Encoding::kUtf16Le:
      return "\xFF\xFE" + text::Utf8ToUtf16Le(text_);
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

bool Document::ParseText(std::string whole, std::string* reason) {
  text_ = std::move(whole);
  keys_.clear();
  keys_[u""];
  Lines lines(text_);
  auto fail = [&](size_t line, std::string_view why) {
    *reason = "line " + std::to_string(line) + ": " + std::string(why);
    *this = Document();
    return false;
  };

  enum class In { kNothing, kOurKey, kIgnored } in = In::kNothing;
  KeyEntry* current = nullptr;
  bool seenHeader = false;
  bool onlyBlank = true;
  size_t sections = 0;
  std::string joined;
  std::string why;
  while (!lines.AtEnd()) {
    const size_t begin = lines.Offset();
    std::string_view content;
    if (!lines.Next(&content, &why)) return fail(lines.Number(), why);
    const size_t first = lines.Number();
    std::string_view text = Trim(content);
    if (!text.empty()) onlyBlank = false;
    if (text.empty() || text.front() == ';') continue;
    if (!seenHeader) {
      if (text != kHeader) return fail(first, "not a registry export");
      seenHeader = true;
      continue;
    }
    if (text.front() == '[') {
      if (++sections > kMaxSections) {
        return fail(first, "more than " + std::to_string(kMaxSections) + " keys");
      }
      Section section;
      if (!ParseSectionLine(text, &section, &why)) return fail(first, why);
      current = nullptr;
      in = In::kIgnored;
      // Other hives are kept as they are, unread; so are the lines under
      // a deleted key, which the export tool ignores too.
      if (section.ours && section.deletion) {
        DeleteKeys(section.path);
      } else if (section.ours) {
        current = &keys_[section.path];
        current->insertAt = lines.Offset();
        in = In::kOurKey;
      }
      continue;
    }
    if (in == In::kIgnored) continue;
    if (in == In::kNothing) return fail(first, "a value outside any key");

    std::u16string name;
    std::string_view data;
    if (!ParseValueHead(content, &name, &data, &why)) return fail(first, why);
    if (ContinuesOnNextLine(data)) {
      // A byte list over further lines, joined in place: a long list has
      // thousands of lines.
      joined.assign(data);
      for (bool more = true; more;) {
        if (lines.AtEnd()) return fail(first, "the value's next line is missing");
        if (!lines.Next(&content, &why)) return fail(lines.Number(), why);
        joined.resize(TrimRight(joined).size() - 1);
        more = TrimRight(content).ends_with('\\');
        joined += TrimLeft(content);
        if (joined.size() > kMaxFileBytes) return fail(first, "a value longer than the file");
      }
      data = TrimRight(std::string_view(joined));
    }
    Value value;
    bool removed = false;
    if (!ParseValueData(data, &value, &removed, &why)) return fail(first, why);
    if (removed) {
      current->values.erase(Fold(name));
    } else {
      current->values[Fold(name)] = {std::move(value), begin, lines.Offset()};
    }
    current->insertAt = lines.Offset();
  }
  eol_ = lines.FirstEnding().empty() ? "\n" : std::string(lines.FirstEnding());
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

bool Document::Apply(const std::vector<Edit>& edits, Document* result, bool* changed,
                     std::string* why) const {
  *changed = false;
  // Changes to the text, each at a place in it: a line replaced, or lines
  // inserted after a key's last line. New keys go to the end, in order.
  struct Change {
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
      if (!KeyExists(edit.path) && !newKeyExists(folded)) addNewKey(edit, folded);
      continue;
    }
    if (auto created = newKeyOf.find(folded); created != newKeyOf.end()) {
      setNewValue(newKeys[created->second], edit);
      continue;
    }
    auto key = keys_.find(folded);
    std::pair<std::u16string, std::u16string> id{folded, Fold(edit.name)};
    if (auto pending = changeOf.find(id); pending != changeOf.end()) {
      changes[pending->second].value = edit.value;
      continue;
    }
    if (key != keys_.end()) {
      auto old = key->second.values.find(id.second);
      if (old != key->second.values.end()) {
        const ValueEntry& entry = old->second;
        // The line keeps its name as written and its own line ending.
        std::string_view raw = std::string_view(text_).substr(entry.begin, entry.end - entry.begin);
        changeOf[id] = changes.size();
        changes.push_back({entry.begin, entry.end, WrittenName(raw), edit.value,
                           std::string(EndingOf(raw)), &entry.value});
        continue;
      }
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
    return change.original != nullptr && *change.original == change.value;
  });
  if (changes.empty() && newKeys.empty()) return true;
  std::stable_sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) {
    // Lines inserted at a place come before a line replaced from there.
    if (a.begin != b.begin) return a.begin < b.begin;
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
    out += "[" + std::string(kHive) + (key.path.empty() ? "" : "\\" + text::Utf8(key.path)) + "]" +
           eol_;
    for (const auto& [name, value] : key.values) out += FormatValueLine(name, value, eol_);
    out += eol_;
  }
  if (out.size() > kMaxFileBytes) {
    *why = "the file would be larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB";
    return false;
  }
  if (!result->ParseText(std::move(out), why)) return false;
  result->encoding_ = encoding_;
  *changed = true;
  return true;
}

}  // namespace platform::registry
