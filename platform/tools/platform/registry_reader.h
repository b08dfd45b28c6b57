// The user's registry file read by a program that only looks at it: no
// lock is taken, nothing is written, created or moved, whatever state the
// file is in, so it may be read while the program itself runs and saves.
// What it reads is the file as one save left it (saves replace it whole).
#ifndef TIPSOGRAPH_PLATFORM_REGISTRY_READER_H
#define TIPSOGRAPH_PLATFORM_REGISTRY_READER_H

#include <windows.h>

#include <memory>
#include <string>

namespace platform::registry {

class ReadOnlyHive {
 public:
  enum class Status {
    kRead,        // the file was read; Query answers from it
    kAbsent,      // there is no file (nothing saved yet): an empty hive
    kNoHome,      // no folder to look in: an empty hive
    kUnreadable,  // the file is there but cannot be read or parsed: why() says why
  };

  ReadOnlyHive();
  ~ReadOnlyHive();
  ReadOnlyHive(const ReadOnlyHive&) = delete;
  ReadOnlyHive& operator=(const ReadOnlyHive&) = delete;

  // Reads HKEY_CURRENT_USER's file once, as it is now.
  Status Read();
  // The file looked at, and why it could not be read.
  const std::string& file() const { return file_; }
  const std::string& why() const { return why_; }

  // RegQueryValueExW's answer for the value name of the key path under
  // HKEY_CURRENT_USER, from what Read found: ERROR_SUCCESS,
  // ERROR_FILE_NOT_FOUND, or ERROR_MORE_DATA with the size needed.
  LONG Query(LPCWSTR keyPath, LPCWSTR name, LPDWORD type, LPBYTE data, LPDWORD size) const;

 private:
  struct Contents;
  std::unique_ptr<Contents> contents_;
  std::string file_;
  std::string why_;
};

}  // namespace platform::registry

#endif
