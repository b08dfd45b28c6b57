#include "instance_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace platform::instance {
namespace {

// Why the folder at path cannot hold the entries ("" when it can): it must
// be a folder, not a link to one, the user's own, with mode 0700. Made when
// missing.
std::string UnfitFolder(const std::string& path) {
  bool made = mkdir(path.c_str(), 0700) == 0;
  const int error = errno;
  if (!made && error != EEXIST) return path + " cannot be made: " + std::strerror(error);
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return path + ": " + std::strerror(errno);
  if (S_ISLNK(st.st_mode)) return path + " is a symbolic link";
  if (!S_ISDIR(st.st_mode)) return path + " is not a folder";
  // From here on the folder itself, whatever is renamed meanwhile.
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return path + ": " + std::strerror(errno);
  std::string why;
  if (made) fchmod(fd, 0700);  // the umask may have taken bits away
  if (fstat(fd, &st) != 0) {
    why = path + ": " + std::strerror(errno);
  } else if (st.st_uid != geteuid()) {
    why = path + " belongs to another user (uid " + std::to_string(st.st_uid) + ")";
  } else if ((st.st_mode & 07777) != 0700) {
    char mode[16];
    std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
    why = path + " has mode " + mode + ", not 0700";
  }
  close(fd);
  return why;
}

std::string TemporaryFolder() {
  const char* tmp = std::getenv("TMPDIR");
  if (tmp != nullptr && tmp[0] == '/') return tmp;
  return P_tmpdir;
}

}  // namespace

void ReportOff(const std::string& why) {
  static std::mutex mutex;
  static std::string* said = new std::string;
  std::lock_guard<std::mutex> lock(mutex);
  if (*said == why) return;
  *said = why;
  std::fprintf(stderr, "tipsograph: single instance is off: %s\n", why.c_str());
}

std::string Folder() {
  std::string runtimeWhy;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') {
    std::string path = std::string(runtime) + "/tipsograph";
    runtimeWhy = UnfitFolder(path);
    if (runtimeWhy.empty()) return path;
  }
  std::string path = TemporaryFolder() + "/tipsograph-" + std::to_string(geteuid());
  std::string why = UnfitFolder(path);
  if (why.empty()) return path;
  ReportOff(runtimeWhy.empty() ? why : runtimeWhy + "; " + why);
  return "";
}

bool OurSocket(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == geteuid();
}

}  // namespace platform::instance
