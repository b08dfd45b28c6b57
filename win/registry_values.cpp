// The registry as the user's as well as the program's. The program keeps
// its settings as texts; a user or an administrator stores a number as
// REG_DWORD or REG_QWORD, as the desktop's tools do. Such a number is read
// as its decimal text and, when the program writes a number back, stored
// again with its own type, so that what they stored is shown and kept.
// A value longer than the reader's buffer is there all the same: it reads
// as an empty text, so that the program takes it as an entry it cannot
// parse (a drink it shows empty, the entries after it still loaded), not as
// the end of its list. A write that fails is told to the user.
#define TIPSOGRAPH_WIN_DESKTOP_CALLS
#include <windows.h>

#include <cstring>
#include <cwchar>

#include "write_failure_report.h"

namespace tipsograph_win {
namespace {

bool IsNumberType(DWORD type) {
  return type == REG_DWORD || type == REG_QWORD;
}

DWORD NumberSize(DWORD type) {
  return type == REG_DWORD ? 4 : 8;
}

// Hands bytes of type REG_SZ to a query's caller, as the query would.
LONG Give(const void* bytes, DWORD count, LPDWORD type, LPBYTE data, LPDWORD size) {
  if (type != nullptr) *type = REG_SZ;
  if (size == nullptr) return data == nullptr ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
  if (data != nullptr && *size < count) {
    *size = count;
    return ERROR_MORE_DATA;
  }
  if (data != nullptr) std::memcpy(data, bytes, count);
  *size = count;
  return ERROR_SUCCESS;
}

// The number a UTF-16 text of size bytes writes in plain decimal (digits
// only, no sign, no leading zero, terminated), when it fits in limit.
bool DecimalNumber(const BYTE* data, DWORD size, ULONGLONG limit, ULONGLONG* number) {
  const DWORD units = size / sizeof(wchar_t);
  if (data == nullptr || size % sizeof(wchar_t) != 0 || units < 2) return false;
  wchar_t text[32];
  if (units > sizeof text / sizeof text[0]) return false;
  std::memcpy(text, data, size);
  if (text[units - 1] != L'\0') return false;
  const DWORD digits = units - 1;
  if (text[0] == L'0' && digits > 1) return false;
  ULONGLONG value = 0;
  for (DWORD i = 0; i < digits; ++i) {
    if (text[i] < L'0' || text[i] > L'9') return false;
    const ULONGLONG digit = ULONGLONG(text[i] - L'0');
    if (value > (limit - digit) / 10) return false;
    value = value * 10 + digit;
  }
  *number = value;
  return true;
}

}  // namespace

LONG RegCreateKeyExW(HKEY parent, LPCWSTR path, DWORD reserved, LPWSTR keyClass, DWORD options,
                     REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY key,
                     LPDWORD disposition) {
  // The program opens its key to write one value: querying and setting
  // values is all that takes.
  if (access == KEY_ALL_ACCESS) access = KEY_QUERY_VALUE | KEY_SET_VALUE;
  const LONG result = ::RegCreateKeyExW(parent, path, reserved, keyClass, options, access,
                                        security, key, disposition);
  if (result != ERROR_SUCCESS) ReportWriteFailure(result);
  return result;
}

LONG RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                      LPDWORD size) {
  DWORD stored = REG_NONE;
  DWORD needed = 0;
  const LONG found = ::RegQueryValueExW(key, name, reserved, &stored, nullptr, &needed);
  if (found != ERROR_SUCCESS) return found;
  if (IsNumberType(stored) && needed == NumberSize(stored)) {
    ULONGLONG number = 0;  // little-endian: a DWORD fills its low half
    DWORD got = needed;
    const LONG read =
        ::RegQueryValueExW(key, name, reserved, nullptr, reinterpret_cast<BYTE*>(&number), &got);
    if (read != ERROR_SUCCESS) return read;
    wchar_t text[24];
    const int length = std::swprintf(text, 24, L"%llu", number);
    if (length <= 0) return ERROR_INVALID_DATA;
    return Give(text, DWORD(length + 1) * sizeof(wchar_t), type, data, size);
  }
  if (data != nullptr && size != nullptr && needed > *size) {
    static const wchar_t kEmpty[] = L"";
    return Give(kEmpty, sizeof kEmpty, type, data, size);
  }
  return ::RegQueryValueExW(key, name, reserved, type, data, size);
}

LONG RegSetValueExW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data,
                    DWORD size) {
  DWORD stored = REG_NONE;
  ULONGLONG number = 0;
  LONG result;
  if (type == REG_SZ &&
      ::RegQueryValueExW(key, name, nullptr, &stored, nullptr, nullptr) == ERROR_SUCCESS &&
      IsNumberType(stored) &&
      DecimalNumber(data, size, stored == REG_DWORD ? 0xFFFFFFFFull : ~0ull, &number)) {
    result = ::RegSetValueExW(key, name, reserved, stored, reinterpret_cast<const BYTE*>(&number),
                              NumberSize(stored));
  } else {
    result = ::RegSetValueExW(key, name, reserved, type, data, size);
  }
  if (result != ERROR_SUCCESS) ReportWriteFailure(result);
  return result;
}

}  // namespace tipsograph_win
