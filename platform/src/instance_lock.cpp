#include "instance_lock.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <mutex>

namespace platform::instance {
namespace {

// Far longer than a start takes from its look to its window; a process
// that looks and never makes one costs another start no more than this.
constexpr auto kClaimWait = std::chrono::seconds(10);

struct Claim {
  std::mutex mutex;
  bool tried = false;
  int fd = -1;  // the lock file, locked while the claim lasts
};

Claim& C() {
  static Claim* claim = new Claim;
  return *claim;
}

// The lock file of ours at path, open; -1 when there is none fit for it.
int OpenLockFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return -1;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
    close(fd);
    return -1;
  }
  return fd;
}

// Locks fd, waiting while another process holds it: each time a holder
// closes the file (its claim ends), the lock is tried again.
bool LockWithin(int fd, const std::string& path, std::chrono::steady_clock::duration bound) {
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
  int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (watch < 0) return false;
  bool locked = false;
  if (inotify_add_watch(watch, path.c_str(), IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) >= 0) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    // The watch is in place before the next try: no release goes unseen.
    while (!(locked = flock(fd, LOCK_EX | LOCK_NB) == 0)) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd p{watch, POLLIN, 0};
      int n = poll(&p, 1, int(left.count()));
      if (n < 0 && errno != EINTR) break;
      char events[4096];
      while (read(watch, events, sizeof events) > 0) {
      }
    }
  }
  close(watch);
  return locked;
}

}  // namespace

void ClaimFirstLook(const std::string& folder) {
  Claim& c = C();
  std::lock_guard<std::mutex> lock(c.mutex);
  if (c.tried) return;
  c.tried = true;
  const std::string path = folder + "/.first-look";
  int fd = OpenLockFile(path);
  if (fd < 0) return;
  // Past the bound the look goes on unclaimed, as without the lock.
  if (!LockWithin(fd, path, kClaimWait)) {
    close(fd);
    return;
  }
  c.fd = fd;
}

void EndFirstLook() {
  Claim& c = C();
  std::lock_guard<std::mutex> lock(c.mutex);
  c.tried = true;
  if (c.fd >= 0) close(c.fd);
  c.fd = -1;
}

}  // namespace platform::instance
