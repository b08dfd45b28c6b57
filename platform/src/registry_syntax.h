// The small lexical rules that the registry file's lines share: blanks,
// letters compared without case, control characters.
#ifndef TIPSOGRAPH_PLATFORM_SRC_REGISTRY_SYNTAX_H
#define TIPSOGRAPH_PLATFORM_SRC_REGISTRY_SYNTAX_H

#include <cstddef>
#include <string_view>

namespace platform::registry {

// Line endings are not blanks here, so the trims below leave them in place.
inline bool IsSpace(char c) {
  return c == ' ' || c == '\t';
}

inline std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  return s;
}

// The result still begins where s does, so Document::ParseText can use its size to find and cut a
// continuation backslash.
inline std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

inline std::string_view Trim(std::string_view s) {
  return TrimRight(TrimLeft(s));
}

// Bytes of multi-byte UTF-8 characters pass through unchanged.
inline char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  // Keeps s[i] within bounds below.
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (LowerAscii(s[i]) != LowerAscii(prefix[i])) return false;
  }
  return true;
}

// Tab (0x09) counts as a control, so IsValidKeyName and IsValidValueName refuse it.
inline bool IsControl(char32_t c) {
  return c < 0x20 || c == 0x7F;
}

}  // namespace platform::registry

#endif
