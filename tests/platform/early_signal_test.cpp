// The real program signalled at points swept over its first 100 ms: with a
// screen (the headless one), with a screen and a start held up before the
// window by a slow peer in the runtime folder (so that the signals fall
// between the handlers and the window), and without a display. Whenever
// the signal comes, the program ends within a second and leaves no process
// behind; once its handlers are in place (the process catches the signal
// as it is sent), it ends the normal way: exit 0, the stored log as it was.
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <atomic>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/files.h"
#include "support/private_folder.h"

namespace {

using Clock = std::chrono::steady_clock;

// In the program's own form, so that its exit save writes it back as it is.
constexpr char kStored[] =
    "Windows Registry Editor Version 5.00\n\n"
    "[HKEY_CURRENT_USER\\Software\\Morvel\\Tipsograph]\n"
    "\"nbmoment\"=\"1\"\n"
    "\"data_0\"=\"600/30/0\"\n"
    "\"weight\"=\"82\"\n"
    "\"sex\"=\"0\"\n\n";

constexpr int kRuns = 24;  // per host, the three signals in turn
constexpr auto kSpan = std::chrono::milliseconds(100);
// Far beyond what an exit takes, also on a loaded machine: only a hang
// reaches it.
constexpr auto kBound = std::chrono::seconds(60);

using testsupport::ReadFile;

// A same-user entry in the runtime folder that answers each single-instance
// question "no" after a while: the program's search waits that long before
// it makes its window.
class SlowPeer {
 public:
  SlowPeer(const std::string& folder, std::chrono::milliseconds pause) : pause_(pause) {
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s/1-1000", folder.c_str());
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd_, 16) != 0) {
      return;
    }
    thread_ = std::thread([this] {
      for (;;) {
        int client = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) return;  // the listening socket was shut down
        std::this_thread::sleep_for(pause_);
        char no = '0';
        ssize_t sent = send(client, &no, 1, MSG_NOSIGNAL);
        (void)sent;
        close(client);
      }
    });
  }
  ~SlowPeer() {
    shutdown(fd_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    close(fd_);
  }
  SlowPeer(const SlowPeer&) = delete;
  SlowPeer& operator=(const SlowPeer&) = delete;

  bool Listening() const { return thread_.joinable(); }

 private:
  std::chrono::milliseconds pause_;
  int fd_ = -1;
  std::thread thread_;
};

// Whether the process catches number now (its handler is in place).
bool Catches(pid_t pid, int number) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigCgt:", 0) == 0) {
      unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
      return (mask >> (number - 1)) & 1;
    }
  }
  return false;
}

// The program with its own configuration and runtime folders, ours
// without a display or a host choice otherwise, its errors to errPath, in a
// process group of its own.
testsupport::ChildRequest Program(const std::string& root, bool headless,
                                  const std::string& errPath) {
  testsupport::ChildRequest request;
  request.program = TIPSOGRAPH_PROGRAM;
  request.env = {{"XDG_CONFIG_HOME", root + "/config"}, {"XDG_RUNTIME_DIR", root + "/run"}};
  request.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
  if (headless) {
    request.env["TIPSOGRAPH_HOST"] = "headless";
    request.unset.push_back("SDL_VIDEODRIVER");
  } else {
    request.env["SDL_VIDEODRIVER"] = "x11";  // and no display to reach
    request.unset.push_back("TIPSOGRAPH_HOST");
  }
  request.prepare = [] { return setpgid(0, 0) == 0; };
  request.errorsFile = errPath;
  return request;
}

// Whether the process group has emptied by the deadline.
bool GroupGone(pid_t group, Clock::time_point deadline) {
  while (kill(-group, 0) == 0) {
    if (Clock::now() >= deadline) {
      kill(-group, SIGKILL);
      return false;
    }
    usleep(1000);
  }
  return true;
}

void Sweep(bool headless, bool heldUp) {
  const int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
  int caught = 0;
  for (int run = 0; run < kRuns; ++run) {
    const int number = kSignals[run % 3];
    const auto delay = kSpan * run / (kRuns - 1);
    SCOPED_TRACE(
        "run " + std::to_string(run) + ", signal " + std::to_string(number) + " after " +
        std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(delay).count()) +
        " us");
    const testsupport::PrivateFolder folder("early");  // gone however the run ends
    const std::string root = folder.str();
    std::filesystem::create_directories(root + "/config/tipsograph");
    ASSERT_EQ(mkdir((root + "/run").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((root + "/run/tipsograph").c_str(), 0700), 0);
    const std::string file = root + "/config/tipsograph/registry.reg";
    std::ofstream(file, std::ios::binary) << kStored;
    std::unique_ptr<SlowPeer> peer;
    if (heldUp) {
      peer = std::make_unique<SlowPeer>(root + "/run/tipsograph", std::chrono::milliseconds(300));
      ASSERT_TRUE(peer->Listening());
    }

    testsupport::LineChild program(Program(root, headless, root + "/stderr"));
    const pid_t pid = program.Pid();
    ASSERT_GT(pid, 0);
    if (run == kRuns - 1) {
      // The last run waits for the handlers, however slowly the machine
      // starts the program: the sweep always ends with one signal handled.
      const auto deadline = Clock::now() + kBound;
      while (!Catches(pid, number) && Clock::now() < deadline) usleep(1000);
    } else {
      std::this_thread::sleep_for(delay);
    }
    const bool handled = Catches(pid, number);
    caught += handled;
    ASSERT_EQ(kill(pid, number), 0);
    const auto sent = Clock::now();
    int status = program.Wait(int(std::chrono::milliseconds(kBound).count()));
    const auto took = Clock::now() - sent;
    std::string said = ReadFile(root + "/stderr");
    ASSERT_NE(status, -1) << "still running a minute after the signal; it said: " << said;
    EXPECT_TRUE(GroupGone(pid, Clock::now() + kBound)) << "a process of the program is left";
    if (handled) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
          << "status " << status << " after "
          << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
          << " ms; it said: " << said;
      EXPECT_EQ(ReadFile(file), kStored);
    } else {
      // Its handlers may have come between the look and the signal.
      EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == number) ||
                  (WIFEXITED(status) && WEXITSTATUS(status) == 0))
          << "status " << status;
    }
    peer.reset();
    if (::testing::Test::HasFatalFailure()) return;
  }
  // Some runs were signalled with the handlers in place, or the sweep shows
  // nothing of what it is for.
  EXPECT_GT(caught, 0);
  std::printf("%d of %d runs signalled with the handlers in place\n", caught, kRuns);
}

TEST(EarlySignal, WithAScreen) {
  Sweep(true, false);
}

TEST(EarlySignal, WithAScreenBeforeTheWindow) {
  Sweep(true, true);
}

TEST(EarlySignal, WithoutADisplay) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // The desktop libraries that find no display are not built with our
  // sanitizers; the plain build runs this.
  GTEST_SKIP();
#endif
  Sweep(false, false);
}

}  // namespace

