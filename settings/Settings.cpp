// The settings store: one registry value per setting under the
// application's key. Texts are single-byte on this side and UTF-16 in the
// registry.
#include "settings/Settings.h"

#include <windows.h>

#include <cstring>

namespace {

constexpr WCHAR kKeyPrefix[] = TEXT("Software\\Morvel\\");
constexpr size_t kKeyPrefixLength = sizeof(kKeyPrefix) / sizeof(WCHAR) - 1;
// Names and texts of at most 255 characters; key paths of at most 255
// UTF-16 units.
constexpr size_t kMaxText = 255;
constexpr size_t kMaxKeyPath = 255;
// A read offers 256 bytes to the query: a text of up to 127 characters with
// its terminator, or 128 without one.
constexpr DWORD kReadBytes = 256;

// Converts text into out (kMaxText + 1 units). A text longer than kMaxText
// is refused rather than cut, so that a setting is never stored or looked
// up under a shortened name or with shortened contents.
bool Widen(const char* text, WCHAR (&out)[kMaxText + 1]) {
  if (text == nullptr || std::strlen(text) > kMaxText) return false;
  mbstowcs(out, text, kMaxText + 1);
  return true;
}

bool BuildKeyPath(const char* application, WCHAR (&path)[kMaxKeyPath + 1]) {
  WCHAR name[kMaxText + 1];
  if (!Widen(application, name)) return false;
  size_t nameLength = wcslen(name);
  if (kKeyPrefixLength + nameLength > kMaxKeyPath) return false;
  lstrcpynW(path, kKeyPrefix, int(kKeyPrefixLength + 1));
  lstrcpynW(path + kKeyPrefixLength, name, int(nameLength + 1));
  return true;
}

}  // namespace

int WriteSetting(const char* name, const char* text, const char* application) {
  WCHAR path[kMaxKeyPath + 1];
  WCHAR wideName[kMaxText + 1];
  WCHAR wideText[kMaxText + 1];
  if (!BuildKeyPath(application, path) || !Widen(name, wideName) || !Widen(text, wideText)) {
    return 1;
  }
  HKEY key = nullptr;
  DWORD disposition = 0;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                      nullptr, &key, &disposition) != ERROR_SUCCESS) {
    return 1;
  }
  DWORD size = DWORD(2 * (wcslen(wideText) + 1));
  RegSetValueExW(key, wideName, 0, REG_SZ, reinterpret_cast<const BYTE*>(wideText), size);
  RegCloseKey(key);
  return 1;
}

int SettingText(const void* data, unsigned long size, char* buffer) {
  if (size > kReadBytes) return 0;
  // A readable value fills at most half the zeroed buffer, so the text is
  // always terminated, also when the stored data has no terminator.
  WCHAR text[kSettingBufferSize] = {};
  if (size > 0) std::memcpy(text, data, size);
  wcstombs(buffer, text, kSettingBufferSize);
  return 1;
}

int ReadSetting(const char* name, char* buffer, const char* application) {
  WCHAR path[kMaxKeyPath + 1];
  WCHAR wideName[kMaxText + 1];
  if (buffer == nullptr || !BuildKeyPath(application, path) || !Widen(name, wideName)) return 0;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;

  BYTE data[kReadBytes];
  DWORD size = kReadBytes;
  int result = 0;
  if (RegQueryValueExW(key, wideName, nullptr, nullptr, data, &size) == ERROR_SUCCESS) {
    result = SettingText(data, size, buffer);
  }
  RegCloseKey(key);
  return result;
}
