// One value of the registry file and its line in the export format:
// "name"=data, or @=data for the key's default value, where data is a
// "text" (REG_SZ), dword:8 hex digits (REG_DWORD), hex:bytes (REG_BINARY)
// or hex(type):bytes, and a byte list may go on over further lines after a
// ',\'. "name"=- removes the value.
#ifndef TIPSOGRAPH_PLATFORM_SRC_REGISTRY_VALUE_LINE_H
#define TIPSOGRAPH_PLATFORM_SRC_REGISTRY_VALUE_LINE_H

#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform::registry {

// What a value may be, in the interface and in a file.
inline constexpr size_t kMaxValueNameUnits = 16383;
inline constexpr size_t kMaxValueBytes = 1u << 20;

struct Value {
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
  bool operator==(const Value&) const = default;
};

// What a query of the value answers, as RegQueryValueExW gives it: its type,
// and its bytes into data when *size has room for them (ERROR_MORE_DATA and
// the size needed when not); with no data, the size alone.
LONG AnswerQuery(const Value& value, LPDWORD type, LPBYTE data, LPDWORD size);

// A REG_SZ written as "text": even size, exactly one null unit and that one
// at the end, valid UTF-16 and no character the quoted form cannot carry.
bool IsCleanString(const std::vector<BYTE>& data);

// One value as its file line(s), ending in eol.
std::string FormatValueLine(std::u16string_view name, const Value& value, std::string_view eol);

// The start of a value line, up to its data: the name (empty for @) and
// '='; data is what follows, blanks trimmed off its end. False, with why,
// for a line that is no value line or whose name breaks the limits.
bool ParseValueHead(std::string_view line, std::u16string* name, std::string_view* data,
                    std::string* why);

// A byte list whose line ends in '\' goes on over the next line.
bool ContinuesOnNextLine(std::string_view data);

// A value's data, its continuation lines joined to it: the value, or
// *removed for the "-" that removes it. False, with why, for data of no
// known form or over the limits.
bool ParseValueData(std::string_view data, Value* value, bool* removed, std::string* why);

// The name a value line was written with ("" for @ or a line that starts
// with neither), so that a line rewritten keeps it.
std::u16string WrittenName(std::string_view line);

}  // namespace platform::registry

#endif
