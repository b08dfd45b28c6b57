// Reading the registry file without taking part in its life. The program's
// own reads (registry_file.cpp) take the lock to set an unreadable file
// aside; this one only opens the file for reading and says what it found.
#include <platform/registry_reader.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "registry_file.h"
#include "registry_text.h"

namespace platform::registry {

struct ReadOnlyHive::Contents {
  Document document;
};

namespace {

// The file's bytes, or false with a reason. The file is opened without
// touching its access time where the system allows it (the user's own
// file), so that looking leaves every time stamp as it was.
bool ReadFile(const std::string& path, std::string* bytes, bool* absent, std::string* why) {
  const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  int fd = open(path.c_str(), flags | O_NOATIME);
  if (fd < 0 && errno == EPERM) fd = open(path.c_str(), flags);
  if (fd < 0) {
    *absent = errno == ENOENT;
    *why = std::strerror(errno);
    return false;
  }
  struct stat info {};
  bool ok = false;
  if (fstat(fd, &info) != 0) {
    *why = std::strerror(errno);
  } else if (!S_ISREG(info.st_mode)) {
    *why = "not a regular file";
  } else {
    ok = ReadAll(fd, bytes, why);
  }
  close(fd);
  return ok;
}

std::u16string_view Text(LPCWSTR text) {
  return text == nullptr ? std::u16string_view() : std::u16string_view(text);
}

}  // namespace

ReadOnlyHive::ReadOnlyHive() : contents_(new Contents) {}
ReadOnlyHive::~ReadOnlyHive() = default;

ReadOnlyHive::Status ReadOnlyHive::Read() {
  contents_->document = Document();
  file_.clear();
  why_.clear();
  Location where;
  if (!Locate(&where)) return Status::kNoHome;
  file_ = where.file;
  std::string bytes;
  bool absent = false;
  if (!ReadFile(file_, &bytes, &absent, &why_)) {
    if (absent) {
      why_.clear();
      return Status::kAbsent;
    }
    return Status::kUnreadable;
  }
  Document document;
  if (!document.Parse(bytes, &why_)) return Status::kUnreadable;
  contents_->document = std::move(document);
  return Status::kRead;
}

LONG ReadOnlyHive::Query(LPCWSTR keyPath, LPCWSTR name, LPDWORD type, LPBYTE data,
                         LPDWORD size) const {
  const Value* value = contents_->document.Find(Text(keyPath), Text(name));
  if (value == nullptr) return ERROR_FILE_NOT_FOUND;
  return AnswerQuery(*value, type, data, size);
}

}  // namespace platform::registry
