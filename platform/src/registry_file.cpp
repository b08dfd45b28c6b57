// The registry file on disk.
#include "registry_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <random>
#include <string_view>
#include <vector>

#include "file_save.h"

namespace platform::registry {

namespace {

using files::BaseOf;
using files::ErrorText;
using files::FolderOf;
using files::SyncFolder;

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] == '/') {
    return found->pw_dir;
  }
  return {};
}

// Creates the folder and any missing parents, each private to the user.
bool MakeFolder(const std::string& folder) {
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    std::string prefix = folder.substr(0, slash);
    if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  struct stat info {};
  return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

bool ReadAll(int fd, std::string* bytes, std::string* why) {
  char chunk[65536];
  for (;;) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return *why = ErrorText(errno), false;
    if (n == 0) return true;
    if (bytes->size() + static_cast<size_t>(n) > kMaxFileBytes) {
      return *why = "larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB", false;
    }
    bytes->append(chunk, static_cast<size_t>(n));
  }
}

namespace {

// An exclusive advisory lock on a file beside the registry file: the
// registry file itself is replaced by every save, its lock file never is.
class Lock {
 public:
  ~Lock() {
    if (fd_ >= 0) close(fd_);
  }
  bool Acquire(const Location& where) {
    std::string path = where.file + ".lock";
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) return false;
    while (flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) return false;
    }
    return true;
  }

 private:
  int fd_ = -1;
};

// A temporary is the target's name, ".tmp-", the writer's process id, '-'
// and sixteen hex digits: a name no one else makes.
std::string TemporaryName(const std::string& base) {
  static std::mutex mutex;
  static std::mt19937_64 random(std::random_device{}());
  std::lock_guard<std::mutex> guard(mutex);
  char tail[48];
  std::snprintf(tail, sizeof tail, ".tmp-%ld-%016llx", static_cast<long>(getpid()),
                static_cast<unsigned long long>(random()));
  return base + tail;
}

// The process id of a temporary of ours for base, or 0 for any other name.
pid_t TemporaryOwner(const char* name, const std::string& base) {
  std::string_view n = name;
  std::string prefix = base + ".tmp-";
  if (!n.starts_with(prefix)) return 0;
  n.remove_prefix(prefix.size());
  size_t dash = n.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash > 10 || n.size() - dash - 1 != 16) {
    return 0;
  }
  long pid = 0;
  for (char c : n.substr(0, dash)) {
    if (c < '0' || c > '9') return 0;
    pid = pid * 10 + (c - '0');
  }
  for (char c : n.substr(dash + 1)) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return 0;
  }
  return pid > 0 && pid <= 0x7FFFFFFF ? static_cast<pid_t>(pid) : 0;
}

// Temporaries that a process left when it died while saving: ours by their
// name, and their process gone. Anything else in the folder is not ours.
// Removes them (under the lock, which every writer holds while its
// temporary exists) or only says whether there are any.
bool StaleTemporaries(const std::string& folder, const std::string& base, bool remove) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return false;
  bool any = false;
  while (dirent* entry = readdir(dir)) {
    pid_t owner = TemporaryOwner(entry->d_name, base);
    if (owner != 0 && owner != getpid() && kill(owner, 0) != 0 && errno == ESRCH) {
      any = true;
      if (!remove) break;
      unlinkat(dirfd(dir), entry->d_name, 0);
    }
  }
  closedir(dir);
  return any;
}

// Whether this user may replace the file: write permission for this user,
// and a write bit at all (which even the superuser heeds). The owner's
// write bit alone says nothing of a file of another user's.
bool MayReplace(const std::string& path, const struct stat& info) {
  return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 && access(path.c_str(), W_OK) == 0;
}

// Writes a temporary in the target's folder and renames it over the target,
// so the file is at every moment either the old one or the new one. A target
// its owner may not write to is not replaced.
bool SaveAtomically(const std::string& target, const std::string& bytes, std::string* why) {
  struct stat info {};
  if (stat(target.c_str(), &info) == 0 && !MayReplace(target, info)) {
    return *why = "the file is read-only to this user", false;
  }
  std::string folder = FolderOf(target);
  std::string base = BaseOf(target);
  StaleTemporaries(folder, base, true);
  return files::ReplaceWhole(target, folder + "/" + TemporaryName(base), bytes, 0600, 0600, why);
}

// Renames from to to, never replacing an existing file.
bool RenameNoReplace(const std::string& from, const std::string& to, int* error) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  *error = errno;
  if (*error != EINVAL && *error != ENOSYS) return false;
  // A file system without the flag: a hard link fails on an existing name.
  if (link(from.c_str(), to.c_str()) != 0) return *error = errno, false;
  if (unlink(from.c_str()) != 0) {
    *error = errno;
    unlink(to.c_str());
    return false;
  }
  return true;
}

std::string UtcStamp() {
  time_t now = time(nullptr);
  tm parts{};
  gmtime_r(&now, &parts);
  char text[32];
  strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
  return text;
}

}  // namespace

bool Locate(Location* where) {
  std::string base;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is invalid and ignored.
  if (config != nullptr && config[0] == '/') {
    base = config;
  } else {
    std::string home = HomeFolder();
    if (home.empty()) return false;
    base = home + "/.config";
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  where->folder = base + (base == "/" ? "" : "/") + "tipsograph";
  where->file = where->folder + "/registry.reg";
  return true;
}

bool Store::StatFile(const std::string& path, Identity* id) {
  *id = Identity{};
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return errno == ENOENT;
  id->exists = true;
  id->device = info.st_dev;
  id->inode = info.st_ino;
  id->size = info.st_size;
  id->modified = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  return true;
}

void Store::Forget() {
  path_.clear();
  known_ = false;
  blocked_ = false;
  id_ = Identity{};
  document_ = Document();
}

void Store::Select(const Location& where) {
  if (where.file == path_) return;
  Forget();
  path_ = where.file;
  // A temporary that a writer killed in the middle of a save left beside
  // the file goes at the first look, not at the next save that changes
  // the file, which may be far off. The lock is taken (and its file made)
  // only when there is one.
  std::string target;
  std::string why;
  if (!files::FollowLinks(path_, &target, &why)) return;
  const std::string folder = FolderOf(target);
  const std::string base = BaseOf(target);
  if (!StaleTemporaries(folder, base, false)) return;
  Lock lock;
  if (lock.Acquire(where)) StaleTemporaries(folder, base, true);
}

bool Store::Current() const {
  Identity now;
  return known_ && StatFile(path_, &now) && now == id_;
}

void Store::Adopt(Document document, const Identity& id) {
  document_ = std::move(document);
  id_ = id;
  known_ = true;
  blocked_ = false;
}

void Store::Refresh(const Location& where) {
  Select(where);
  if (!Current()) Load(where, false);
}

void Store::Load(const Location& where, bool locked, int depth) {
  Identity id;
  std::string why;
  if (!StatFile(path_, &id)) why = ErrorText(errno);
  if (why.empty() && !id.exists) return Adopt(Document(), id);
  if (why.empty()) {
    int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
      if (errno == ENOENT) return Adopt(Document(), Identity{});
      why = ErrorText(errno);
    } else {
      struct stat info {};
      std::string bytes;
      if (fstat(fd, &info) != 0) {
        why = ErrorText(errno);
      } else if (!S_ISREG(info.st_mode)) {
        why = "not a regular file";
      } else if (ReadAll(fd, &bytes, &why)) {
        // The identity of what was read, which may be newer than the stat.
        id.device = info.st_dev;
        id.inode = info.st_ino;
        id.size = info.st_size;
        id.modified = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
        Document document;
        if (document.Parse(bytes, &why)) {
          close(fd);
          return Adopt(std::move(document), id);
        }
      }
      close(fd);
    }
  }
  // Reported already, and still the same file.
  if (known_ && blocked_ && id == id_) return;
  if (locked) return SetAside(where, id, why, depth);
  Lock lock;
  if (!lock.Acquire(where)) {
    std::fprintf(stderr, "registry: %s cannot be read (%s); it is left as it is, unused\n",
                 path_.c_str(), why.c_str());
    document_ = Document();
    id_ = id;
    known_ = true;
    blocked_ = true;
    return;
  }
  Load(where, true, depth);
}

void Store::SetAside(const Location& where, const Identity& id, const std::string& why, int depth) {
  // Only the very file that was judged goes aside; one saved since by
  // another process is read instead.
  Identity now;
  if (StatFile(path_, &now) && now != id && depth < 3) return Load(where, true, depth + 1);
  std::string aside = path_ + ".unreadable-" + UtcStamp();
  int error = 0;
  bool moved = false;
  for (int n = 1; n <= 100 && !moved; ++n) {
    std::string name = n == 1 ? aside : aside + "-" + std::to_string(n);
    moved = RenameNoReplace(path_, name, &error);
    if (moved) aside = name;
    if (!moved && error != EEXIST) break;
  }
  document_ = Document();
  known_ = true;
  if (moved) {
    SyncFolder(where.folder);
    std::fprintf(stderr, "registry: %s cannot be read (%s); moved it to %s, starting empty\n",
                 path_.c_str(), why.c_str(), aside.c_str());
    id_ = Identity{};
    blocked_ = false;
  } else {
    std::fprintf(stderr,
                 "registry: %s cannot be read (%s) nor moved aside (%s); it is left as it is, "
                 "unused, and nothing is saved over it\n",
                 path_.c_str(), why.c_str(), ErrorText(error).c_str());
    id_ = id;
    blocked_ = true;
  }
}

LONG Store::Commit(const Location& where, const std::vector<Edit>& edits) {
  Select(where);
  Lock lock;
  if (!MakeFolder(where.folder) || !lock.Acquire(where)) {
    std::fprintf(stderr, "registry: cannot save %s: %s; the file is left as it was\n",
                 path_.c_str(), ErrorText(errno).c_str());
    return ERROR_REGISTRY_IO_FAILED;
  }
  if (!Current()) Load(where, true);
  if (blocked_) return ERROR_REGISTRY_IO_FAILED;  // said when it was read
  Document next;
  bool changed = false;
  std::string why;
  std::string target;
  bool ok = document_.Apply(edits, &next, &changed, &why);
  if (ok && !changed) return ERROR_SUCCESS;
  ok = ok && files::FollowLinks(path_, &target, &why) && SaveAtomically(target, next.Bytes(), &why);
  if (!ok) {
    std::fprintf(stderr, "registry: cannot save %s: %s; the file is left as it was\n",
                 path_.c_str(), why.c_str());
    return ERROR_REGISTRY_IO_FAILED;
  }
  Identity id;
  StatFile(path_, &id);
  Adopt(std::move(next), id);
  return ERROR_SUCCESS;
}

}  // namespace platform::registry
