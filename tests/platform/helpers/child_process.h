// Runs the window helper as a child process and reads its lines.
#ifndef TIPSOGRAPH_TESTS_PLATFORM_HELPERS_CHILD_PROCESS_H
#define TIPSOGRAPH_TESTS_PLATFORM_HELPERS_CHILD_PROCESS_H

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/line_reader.h"

extern char** environ;

namespace test_child {

// What the child writes to stderr goes to the test's stderr, or joins its
// stdout lines.
enum class Stderr { Inherit, WithStdout };

class Child {
 public:
  explicit Child(std::vector<std::string> arguments, Stderr errors = Stderr::Inherit) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    if (errors == Stderr::WithStdout) posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    std::vector<char*> argv;
    std::string program = TIPSOGRAPH_WINDOW_HELPER;
    argv.push_back(program.data());
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The child starts as a program started from a terminal does, whatever
    // the test runner left ignored or blocked (a shell's background job
    // ignores SIGINT, for one).
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    for (int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&signals, number);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv.data(), environ) != 0)
      pid_ = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    out_ = out[0];
  }
  ~Child() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t Pid() const { return pid_; }

  // The next line, or "" when none comes within the bound.
  std::string ReadLine(int timeoutMs = 10000) { return lines_.ReadLine(out_, timeoutMs); }

  // Reads lines until one equals want; false if it never comes.
  bool Expect(const std::string& want) {
    for (std::string line = ReadLine(); !line.empty(); line = ReadLine())
      if (line == want) return true;
    return false;
  }

  // The exit status as waitpid reports it; -1 on a hang.
  int Wait(int timeoutMs = 10000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        reaped_ = true;
        return status;
      }
      usleep(2000);
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  bool reaped_ = false;
  testsupport::LineReader lines_;
};

}  // namespace test_child

#endif
