// Saving a file whole.
#include "file_save.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>
#include <vector>

namespace platform::files {

// Saves bytes to a path by first following symbolic links to the real target, then choosing by
// what stands there. A missing or regular file goes through a temporary that is filled, synced and
// renamed over it; anything else is opened and written directly. Failures travel back as false
// plus a text in why, taken from errno before a later call can change it.
std::string ErrorText(int error) {
  return std::strerror(error);
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // The root keeps its slash: "/x" gives "/", where the plain substr would give an empty string.
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  // Without a slash, rfind gives npos, and npos + 1 wraps to 0, so the whole name is returned.
  return path.substr(path.rfind('/') + 1);
}

bool FollowLinks(const std::string& path, std::string* target, std::string* why) {
  std::string at = path;
  // The hop limit ends a cycle of links, which is then reported as ELOOP.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info {};
    if (lstat(at.c_str(), &info) != 0) {
      if (errno == ENOENT) return *target = at, true;
      return *why = ErrorText(errno), false;
    }
    if (!S_ISLNK(info.st_mode)) return *target = at, true;
    // One byte more than the link's reported length: a 10-byte link gets 11, so a result that
    // fills the buffer means the link grew since lstat. Some file systems report size 0, hence the
    // fallback.
    std::vector<char> link(static_cast<size_t>(info.st_size > 0 ? info.st_size : 4096) + 1);
    ssize_t n = readlink(at.c_str(), link.data(), link.size());
    if (n < 0) return *why = ErrorText(errno), false;
    if (static_cast<size_t>(n) >= link.size()) return *why = "a link that keeps changing", false;
    std::string to(link.data(), static_cast<size_t>(n));
    // A relative link counts from the folder holding it: "/a/b" pointing to "c" leads to "/a/c".
    at = to.starts_with('/') ? to : FolderOf(at) + "/" + to;
  }
  return *why = ErrorText(ELOOP), false;
}

bool WriteAll(int fd, std::string_view bytes) {
  for (size_t done = 0; done < bytes.size();) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write that returns 0 leaves errno unset, and callers build their message from it.
    if (n == 0) errno = ENOSPC;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

void SyncFolder(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  // The rename is done either way; a folder that cannot be synced only
  // makes it less durable.
  fsync(fd);
  close(fd);
}

void IgnoreFileSizeSignal() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction previous {};
    if (sigaction(SIGXFSZ, nullptr, &previous) == 0 && previous.sa_handler == SIG_DFL) {
      signal(SIGXFSZ, SIG_IGN);
    }
  });
}

bool ReplaceWhole(const std::string& target, const std::string& temporary, std::string_view bytes,
                  mode_t createMode, int exactMode, std::string* why) {
  IgnoreFileSizeSignal();
  int fd =
      open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, createMode);
  // Returns without unlink, because under O_EXCL a file already at that name belongs to someone
  // else.
  if (fd < 0) return *why = ErrorText(errno) + " (" + temporary + ")", false;
  // The sync comes before the rename, so that the target's name is not moved to data that has yet
  // to reach the disk.
  bool ok = (exactMode < 0 || fchmod(fd, static_cast<mode_t>(exactMode)) == 0) &&
            WriteAll(fd, bytes) && fsync(fd) == 0;
  if (!ok) *why = ErrorText(errno);
  // A close error counts too, but does not overwrite an earlier cause.
  if (close(fd) != 0 && ok) {
    *why = ErrorText(errno);
    ok = false;
  }
  if (ok && rename(temporary.c_str(), target.c_str()) != 0) {
    *why = ErrorText(errno);
    ok = false;
  }
  if (!ok) {
    unlink(temporary.c_str());
    return false;
  }
  SyncFolder(FolderOf(target));
  return true;
}

namespace {

// A hidden name beside the target that no one else makes (the process id
// and 64 random bits).
std::string TemporaryBeside(const std::string& target) {
  // The generator is shared by all threads and is not itself synchronized.
  static std::mutex mutex;
  static std::mt19937_64 random(std::random_device{}());
  std::lock_guard<std::mutex> guard(mutex);
  char tail[48];
  std::snprintf(tail, sizeof tail, ".tmp-%ld-%016llx", long(getpid()),
                static_cast<unsigned long long>(random()));
  // Staying in the target's folder matters because rename cannot cross file systems.
  return FolderOf(target) + "/." + BaseOf(target) + tail;
}

// What is not a regular file (a device, a pipe) is written to as it is:
// never created, truncated, removed or replaced.
bool WriteInPlace(const std::string& target, std::string_view bytes, std::string* why) {
  IgnoreFileSizeSignal();
  int fd = open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return *why = ErrorText(errno), false;
  struct stat info {};
  // Checks the opened descriptor, since the path may have changed after the caller's stat.
  bool ok = fstat(fd, &info) == 0;
  if (!ok) {
    *why = ErrorText(errno);
  } else if (S_ISREG(info.st_mode)) {
    // Made a regular file since it was looked at: not ours to write over.
    *why = "a regular file took its place meanwhile";
    ok = false;
  } else if (!WriteAll(fd, bytes)) {
    *why = ErrorText(errno);
    ok = false;
  }
  if (close(fd) != 0 && ok) {
    *why = ErrorText(errno);
    ok = false;
  }
  return ok;
}

}  // namespace

bool WriteWhole(const std::string& path, std::string_view bytes, std::string* why) {
  std::string target;
  if (!FollowLinks(path, &target, why)) return false;
  struct stat info {};
  if (stat(target.c_str(), &info) != 0) {
    if (errno != ENOENT) return *why = ErrorText(errno), false;
    return ReplaceWhole(target, TemporaryBeside(target), bytes, 0666, -1, why);
  }
  if (!S_ISREG(info.st_mode)) return WriteInPlace(target, bytes, why);
  // A file this user may not write is not replaced either.
  if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
    return *why = ErrorText(errno), false;
  }
  // The mask keeps only the permission bits: 0104755 becomes 0755, without set-user-ID.
  return ReplaceWhole(target, TemporaryBeside(target), bytes, 0666, int(info.st_mode & 0777), why);
}

}  // namespace platform::files
