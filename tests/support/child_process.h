// The tests' child processes: a program started as one is started from a
// terminal (default signal actions, nothing blocked, this environment with
// some names set or unset), either run to its end with a bounded patience,
// collecting what it printed and how it ended (RunChild), or kept running
// while the test reads its output line by line (LineChild). Between fork
// and exec the child may run a preparation (a resource limit, say): only
// system calls there, since the test process has threads.
#ifndef TIPSOGRAPH_TESTS_SUPPORT_CHILD_PROCESS_H
#define TIPSOGRAPH_TESTS_SUPPORT_CHILD_PROCESS_H

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/line_reader.h"

extern char** environ;

namespace testsupport {

struct ChildOutcome {
  int status = -1;  // the exit code; -1 when it did not exit by itself
  int signal = 0;   // the signal that ended it, if one did
  bool timedOut = false;
  std::string out;
  std::string err;
  double cpuSeconds = 0;  // user and system time, as the kernel counts them for it
};

struct ChildRequest {
  std::string program;
  std::vector<std::string> args;
  // The child's environment: this process's, with these set and those in
  // unset removed.
  std::map<std::string, std::string> env;
  std::vector<std::string> unset;
  // Runs in the child before exec; false ends the child with 126.
  std::function<bool()> prepare;
  // Far more than any run needs, also on a loaded machine (RunChild).
  std::chrono::seconds patience{120};
  // A LineChild's standard error: the test's own, joined to the lines read,
  // or (when errorsFile is set) that file.
  bool errorsWithOutput = false;
  std::string errorsFile;
};

// Forks and executes the request with out as its standard output and err
// (-1: this process's) as its standard error; standard input is empty. -1
// when no child could be made.
inline pid_t SpawnChild(const ChildRequest& request, int out, int err) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    bool replaced = request.env.contains(name);
    for (const std::string& gone : request.unset) replaced = replaced || gone == name;
    if (!replaced) env.push_back(entry);
  }
  for (const auto& [name, value] : request.env) env.push_back(name + "=" + value);
  std::vector<std::string> argv = {request.program};
  argv.insert(argv.end(), request.args.begin(), request.args.end());
  auto pointers = [](std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (std::string& s : strings) result.push_back(s.data());
    result.push_back(nullptr);
    return result;
  };
  std::vector<char*> argp = pointers(argv), envp = pointers(env);
  pid_t pid = fork();
  if (pid == 0) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) signal(number, SIG_DFL);
    int null = open("/dev/null", O_RDONLY);
    if (null < 0 || dup2(null, 0) < 0 || dup2(out, 1) < 0 || (err >= 0 && dup2(err, 2) < 0))
      _exit(126);
    if (request.prepare && !request.prepare()) _exit(126);
    execve(argp[0], argp.data(), envp.data());
    _exit(127);
  }
  return pid;
}

inline ChildOutcome RunChild(const ChildRequest& request) {
  ChildOutcome outcome;
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0) return outcome;
  if (pipe2(err, O_CLOEXEC) != 0) {
    close(out[0]);
    close(out[1]);
    return outcome;
  }
  pid_t pid = SpawnChild(request, out[1], err[1]);
  close(out[1]);
  close(err[1]);
  if (pid < 0) {
    close(out[0]);
    close(err[0]);
    return outcome;
  }
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + request.patience;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&outcome.out, &outcome.err};
  int open = 2;
  while (open > 0) {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      outcome.timedOut = true;
      kill(pid, SIGKILL);
      break;
    }
    if (poll(fds, 2, int(left)) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char chunk[4096];
      ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
      if (n > 0) {
        sinks[i]->append(chunk, size_t(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (pollfd& p : fds) {
    if (p.fd >= 0) close(p.fd);
  }
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && !outcome.timedOut) outcome.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  outcome.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  return outcome;
}

// A child kept running while the test reads what it prints; killed when
// the test lets go of it, if it has not ended.
class LineChild {
 public:
  explicit LineChild(const ChildRequest& request) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return;
    int err = -1;
    if (request.errorsWithOutput) {
      err = out[1];
    } else if (!request.errorsFile.empty()) {
      err = open(request.errorsFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    }
    pid_ = SpawnChild(request, out[1], err);
    if (err >= 0 && err != out[1]) close(err);
    close(out[1]);
    out_ = out[0];
  }
  ~LineChild() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }
  LineChild(const LineChild&) = delete;
  LineChild& operator=(const LineChild&) = delete;

  pid_t Pid() const { return pid_; }

  // The next line, or "" when none comes within the bound.
  std::string ReadLine(int timeoutMs = 20000) { return lines_.ReadLine(out_, timeoutMs); }

  // Reads lines until one equals want; false if it never comes.
  bool Expect(const std::string& want) {
    for (std::string line = ReadLine(); !line.empty(); line = ReadLine())
      if (line == want) return true;
    return false;
  }

  // waitpid's status; -1 when the child does not end within the bound.
  int Wait(int timeoutMs = 30000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      int status = 0;
      pid_t got = waitpid(pid_, &status, WNOHANG);
      if (got == pid_) {
        reaped_ = true;
        return status;
      }
      if (got < 0 || std::chrono::steady_clock::now() >= deadline) return -1;
      usleep(500);
    }
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  bool reaped_ = false;
  LineReader lines_;
};

}  // namespace testsupport

#endif
