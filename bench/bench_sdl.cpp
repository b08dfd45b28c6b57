// The real executable in its desktop window, in an X server of its own
// (Xvfb), with sixteen drinks logged and nothing changing on the screen:
// the process's CPU per second of all its threads, and its peak resident
// memory. Started as a child process so that the figures are the
// program's own, not the benchmark's.
#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "bench_util.h"

#ifndef TIPSOGRAPH_EXECUTABLE
#error "TIPSOGRAPH_EXECUTABLE must name the program to run"
#endif

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// An X server on a display number of its own choosing, ended with the
// object.
class XServer {
 public:
  XServer() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      std::string fd = std::to_string(fds[1]);
      int null = open("/dev/null", O_WRONLY);
      if (null >= 0) dup2(null, 2);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x900x24", "-nolisten",
             "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    if (pid_ < 0) {
      close(fds[0]);
      return;
    }
    char text[16] = {};
    ssize_t got = read(fds[0], text, sizeof text - 1);  // the display number, once it is up
    close(fds[0]);
    if (got > 0) {
      char name[24];
      std::snprintf(name, sizeof name, ":%d", std::atoi(text));
      display_ = name;
    }
  }
  ~XServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  const std::string& Display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// Sixteen drinks of 30 g from 19:00 for a woman of 55 kg, as the registry
// file the program reads.
void WriteSixteenDrinks(const fs::path& configHome) {
  fs::create_directories(configHome / "tipsograph");
  std::ofstream out(configHome / "tipsograph" / "registry.reg");
  out << "Windows Registry Editor Version 5.00\n\n"
      << "[HKEY_CURRENT_USER\\Software\\Morvel\\Tipsograph]\n"
      << "\"nbmoment\"=\"16\"\n";
  for (int i = 0; i < 16; ++i) {
    out << "\"data_" << i << "\"=\"" << 1140 + 15 * i << "/30/" << i % 2 << "\"\n";
  }
  out << "\"weight\"=\"55\"\n\"sex\"=\"0\"\n";
}

// Nanoseconds on a CPU of all the process's threads so far.
double ProcessCpuNs(pid_t pid) {
  double total = 0;
  std::error_code error;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream in(task.path() / "schedstat");
    double ns = 0;
    if (in >> ns) total += ns;
  }
  return total;
}

// A "VmHWM:" style line of /proc/PID/status, in kB.
double StatusKb(pid_t pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::atof(line.c_str() + field.size() + 1);
  }
  return 0;
}

void BM_SdlWindowSixteenDrinksIdle(benchmark::State& state) {
  XServer x;
  if (x.Display().empty()) {
    state.SkipWithError("no Xvfb");
    return;
  }
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg == nullptr) {
    state.SkipWithError("no private home");
    return;
  }
  WriteSixteenDrinks(xdg);
  double cpuFraction = 0;
  double peakKb = 0;
  int threads = 0;
  for (auto _ : state) {
    pid_t child = fork();
    if (child == 0) {
      setenv("DISPLAY", x.Display().c_str(), 1);
      unsetenv("TIPSOGRAPH_HOST");
      int null = open("/dev/null", O_WRONLY);
      if (null >= 0) {
        dup2(null, 1);
        dup2(null, 2);
      }
      execl(TIPSOGRAPH_EXECUTABLE, TIPSOGRAPH_EXECUTABLE, static_cast<char*>(nullptr));
      _exit(127);
    }
    // The window is up and drawing by then; measure the steady state.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const double cpuBefore = ProcessCpuNs(child);
    const auto wallBefore = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const double cpu = ProcessCpuNs(child) - cpuBefore;
    const std::chrono::duration<double, std::nano> wall = Clock::now() - wallBefore;
    cpuFraction = cpu / wall.count();
    peakKb = StatusKb(child, "VmHWM");
    threads = int(StatusKb(child, "Threads"));
    kill(child, SIGTERM);  // the program's close command
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("the program failed");
  }
  state.counters["cpu_percent_of_core"] = cpuFraction * 100;
  state.counters["peak_rss_mb"] = peakKb / 1024;
  state.counters["process_threads"] = threads;
}
BENCHMARK(BM_SdlWindowSixteenDrinksIdle)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

TIPSOGRAPH_BENCHMARK_MAIN();
