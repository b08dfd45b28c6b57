// The registry file's text: the registry export format ("Windows Registry
// Editor Version 5.00"), read into lines that keep their exact text, so an
// edit rewrites only the lines it changes and a hand-edited file keeps its
// order, comments, line endings and everything we do not serve.
#ifndef TIPSOGRAPH_PLATFORM_REGISTRY_TEXT_H
#define TIPSOGRAPH_PLATFORM_REGISTRY_TEXT_H

#include <windows.h>

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace platform::registry {

// Limits on what the interface accepts.
inline constexpr size_t kMaxKeyNameUnits = 255;   // one component of a key path
inline constexpr size_t kMaxKeyPathUnits = 1024;  // a whole key path under the hive
inline constexpr size_t kMaxValueNameUnits = 16383;
inline constexpr size_t kMaxValueBytes = 1u << 20;
inline constexpr size_t kMaxFileBytes = 64u << 20;  // a larger file is not read

inline constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";

struct Value {
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
  bool operator==(const Value&) const = default;
};

// ASCII letters folded to lower case; names compare equal when their folds do.
std::u16string Fold(std::u16string_view text);

// A key name the file can carry: 1 to kMaxKeyNameUnits units of valid UTF-16,
// no backslash, no control character.
bool IsValidKeyName(std::u16string_view name);
// A value name the file can carry: valid UTF-16 without control characters.
bool IsValidValueName(std::u16string_view name);

// A REG_SZ written as "text": even size, exactly one null unit and that one
// at the end, valid UTF-16 and no character the quoted form cannot carry.
bool IsCleanString(const std::vector<BYTE>& data);

// One value as its file line(s), ending in eol.
std::string FormatValueLine(std::u16string_view name, const Value& value, std::string_view eol);

// Key paths are relative to HKEY_CURRENT_USER, components joined by '\';
// the empty path is the hive itself.
class Document {
 public:
  // The text of a new file.
  Document();
  // Reads a file's bytes. On failure returns false and says why in reason
  // (with the line number); the document is then left empty.
  bool Parse(std::string_view bytes, std::string* reason);

  std::string Text() const;

  bool KeyExists(std::u16string_view path) const;
  // Null when the key or the value is absent.
  const Value* Find(std::u16string_view path, std::u16string_view name) const;

  // Each returns true when the text changed. Parents of a new key need no
  // lines of their own: a key implies its parents.
  bool CreateKey(std::u16string_view path);
  bool SetValue(std::u16string_view path, std::u16string_view name, const Value& value);

 private:
  enum class Kind {
    kHeaderLine,
    kBlank,
    kComment,
    kSection,
    kDeleteSection,
    kValue,
    kDeleteValue,
    kOther
  };
  struct Line {
    std::string raw;  // the exact text, all its physical lines and their endings
    Kind kind = Kind::kOther;
    bool ours = false;    // a section of HKEY_CURRENT_USER
    std::u16string path;  // a section's key path, folded
    std::u16string name;  // a value's name as written
    Value value;
  };
  struct ValueEntry {
    std::u16string name;
    Value value;
    size_t line = 0;
  };
  struct KeyEntry {
    std::map<std::u16string, ValueEntry> values;  // by folded name
    size_t insertAfter = kNoLine;                 // last line of the key's last section, if any
  };
  static constexpr size_t kNoLine = static_cast<size_t>(-1);

  void Replay();
  void Insert(size_t after, Line line);
  void AppendSection(std::u16string_view path, const Line* value);

  std::vector<Line> lines_;
  std::string eol_ = "\n";
  std::map<std::u16string, KeyEntry> keys_;  // every existing key, by folded path
};

}  // namespace platform::registry

#endif
