// A small file system of a test's own, to fill or make read-only: a tmpfs
// mounted in a mount namespace that a holder process keeps alive. Needs
// root or user namespaces; Make says when neither is there.
#ifndef TIPSOGRAPH_TESTS_SUPPORT_SMALL_TMPFS_H
#define TIPSOGRAPH_TESTS_SUPPORT_SMALL_TMPFS_H

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace testsupport {

// The test and the programs it runs reach the tmpfs through the holder's
// /proc root, as paths like any other: no process has to join the
// namespace (a forked copy of a sanitized test process may have a thread,
// and a process with threads cannot).
class SmallTmpfs {
 public:
  ~SmallTmpfs() {
    if (commands_ >= 0) close(commands_);
    if (answers_ >= 0) close(answers_);
    // The tmpfs goes with the last process in its namespace.
    if (holder_ > 0) {
      kill(holder_, SIGKILL);
      waitpid(holder_, nullptr, 0);
    }
  }

  // Mounts a tmpfs of kib KiB at the folder (which exists); "" when done,
  // else why it cannot be done here.
  std::string Make(const std::filesystem::path& folder, int kib) {
    const std::string at = folder.string();
    const std::string options = "size=" + std::to_string(kib) + "k,mode=0755";
    const std::string uidMap = std::to_string(getuid()) + " " + std::to_string(getuid()) + " 1";
    const std::string gidMap = std::to_string(getgid()) + " " + std::to_string(getgid()) + " 1";
    int down[2], up[2];
    if (pipe2(down, O_CLOEXEC) != 0 || pipe2(up, O_CLOEXEC) != 0) return std::strerror(errno);
    holder_ = fork();
    if (holder_ == 0) {
      close(down[1]);
      close(up[0]);
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      auto answer = [&](bool ok) {
        int error = ok ? 0 : errno;
        (void)!write(up[1], &error, sizeof error);
        return ok;
      };
      auto put = [](const char* file, const std::string& text) {
        int fd = open(file, O_WRONLY | O_CLOEXEC);
        bool ok = fd >= 0 && write(fd, text.data(), text.size()) == ssize_t(text.size());
        if (fd >= 0) close(fd);
        return ok;
      };
      // Without the right to mount here, a user namespace of our own gives it.
      bool ok = unshare(CLONE_NEWNS) == 0 ||
                (unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 && put("/proc/self/setgroups", "deny") &&
                 put("/proc/self/uid_map", uidMap) && put("/proc/self/gid_map", gidMap));
      ok = ok && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) == 0;
      if (!answer(ok)) _exit(1);
      for (char command; read(down[0], &command, 1) == 1;) {
        answer(mount(nullptr, at.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, options.c_str()) == 0);
      }
      _exit(0);
    }
    close(down[0]);
    close(up[1]);
    commands_ = down[1];
    answers_ = up[0];
    if (holder_ < 0) return std::strerror(errno);
    if (int error = Answer(); error != 0) {
      return "cannot mount a tmpfs: " + std::string(std::strerror(error));
    }
    return "";
  }

  bool MakeReadOnly() {
    char command = 'r';
    return write(commands_, &command, 1) == 1 && Answer() == 0;
  }

  // A path inside the mount as the others see it.
  std::filesystem::path Outside(const std::filesystem::path& inside) const {
    return std::filesystem::path("/proc/" + std::to_string(holder_) + "/root") /
           inside.relative_path();
  }

 private:
  int Answer() {
    int error = EIO;
    return read(answers_, &error, sizeof error) == sizeof error ? error : EIO;
  }

  pid_t holder_ = -1;
  int commands_ = -1;
  int answers_ = -1;
};

}  // namespace testsupport

#endif
