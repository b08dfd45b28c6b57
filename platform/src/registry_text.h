// The registry file's text: the registry export format ("Windows Registry
// Editor Version 5.00"), read as a document of keys and their values; each
// value's line is registry_value_line.h's.
#ifndef TIPSOGRAPH_PLATFORM_REGISTRY_TEXT_H
#define TIPSOGRAPH_PLATFORM_REGISTRY_TEXT_H

#include <windows.h>

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "registry_value_line.h"

namespace platform::registry {

// Limits on what the interface accepts, and on what a file may hold (with
// the value's own in registry_value_line.h). Every one is checked while a
// file is read, so that no file costs more than time and memory in
// proportion to its size.
inline constexpr size_t kMaxKeyNameUnits = 255;    // one component of a key path
inline constexpr size_t kMaxKeyPathUnits = 1024;   // a whole key path under the hive
inline constexpr size_t kMaxFileBytes = 4u << 20;  // a larger file is not read
// The longest physical line: room for the longest name and the largest
// text value in quotes, each character in three bytes.
inline constexpr size_t kMaxLineBytes = 2u << 20;
inline constexpr size_t kMaxSections = 65536;  // key lines, deletions included

inline constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";

// One change of a batch: a value set, or (isValue false) a key created.
struct Edit {
  std::u16string path;
  std::u16string name;
  bool isValue = false;
  Value value;
};

// ASCII letters folded to lower case; names compare equal when their folds do.
std::u16string Fold(std::u16string_view text);

// A key name the file can carry: 1 to kMaxKeyNameUnits units of valid UTF-16,
// no backslash, no control character.
bool IsValidKeyName(std::u16string_view name);
// A value name the file can carry: valid UTF-16 without control characters.
bool IsValidValueName(std::u16string_view name);

// Key paths are relative to HKEY_CURRENT_USER, components joined by '\';
// the empty path is the hive itself. The document is the file's text as it
// was read, with an index of the keys and values in it: an edit rewrites
// only the lines it changes, so a hand-edited file keeps its order,
// comments, encoding, line endings and everything we do not serve.
class Document {
 public:
  // The text of a new file.
  Document();
  // Reads a file's bytes: UTF-8 with or without a byte-order mark, or
  // UTF-16LE with one; LF, CRLF or CR line endings. On failure returns
  // false and says why in reason (with the line number); the document is
  // then left empty.
  bool Parse(std::string_view bytes, std::string* reason);

  // The file's bytes, in the encoding it was read in.
  std::string Bytes() const;

  bool KeyExists(std::u16string_view path) const;
  // Null when the key or the value is absent.
  const Value* Find(std::u16string_view path, std::u16string_view name) const;

  // The document with a batch of changes applied, in order, as if one
  // after the other, made in one pass over the text; changed tells whether
  // the text changed (result is then left as it was). Parents of a new key
  // need no lines of their own: a key implies its parents. False with a
  // reason in why when the result would break one of the file's limits.
  bool Apply(const std::vector<Edit>& edits, Document* result, bool* changed,
             std::string* why) const;

 private:
  enum class Encoding { kUtf8, kUtf8Bom, kUtf16Le };
  struct ValueEntry {
    Value value;
    size_t begin = 0;  // the value's lines in text_, with their ending
    size_t end = 0;
  };
  struct KeyEntry {
    std::map<std::u16string, ValueEntry> values;  // by folded name
    size_t insertAt = kNoLine;  // just past the key's last line, if it has a section
  };
  static constexpr size_t kNoLine = static_cast<size_t>(-1);

  // Indexes text (UTF-8 without a byte-order mark).
  bool ParseText(std::string whole, std::string* reason);
  void DeleteKeys(const std::u16string& path);

  std::string text_;
  Encoding encoding_ = Encoding::kUtf8;
  std::string eol_ = "\n";
  std::map<std::u16string, KeyEntry> keys_;  // the keys with lines or values, by folded path
};

}  // namespace platform::registry

#endif
