// Shared by the benchmarks: every figure is reported beside the cost of
// copying one 240x320 16-bit frame, measured in the same run, so that the
// ratio means the same on any machine.
#ifndef TIPSOGRAPH_BENCH_BENCH_UTIL_H
#define TIPSOGRAPH_BENCH_BENCH_UTIL_H

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

// Nanoseconds for one memcpy of a 240x320 RGB 5-6-5 frame, best of many.
inline double FrameCopyNs() {
  static double cached = [] {
    std::vector<uint16_t> from(240 * 320, 0x1234), to(240 * 320);
    double best = 1e18;
    for (int round = 0; round < 50; ++round) {
      auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < 200; ++i) {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(uint16_t));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
      }
      std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
      best = std::min(best, took.count() / 200);
    }
    return best;
  }();
  return cached;
}

// Adds the counter "x_frame_copy": time per iteration / FrameCopyNs().
inline void ReportRatio(benchmark::State& state, double nsPerIteration) {
  state.counters["x_frame_copy"] = nsPerIteration / FrameCopyNs();
}

// Runs body in a timed loop and reports its ratio.
template <typename Body>
void RunAsRatio(benchmark::State& state, Body&& body) {
  auto start = std::chrono::steady_clock::now();
  int64_t n = 0;
  for (auto _ : state) {
    body();
    ++n;
  }
  std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
  if (n > 0) ReportRatio(state, took.count() / double(n));
}

// This process's CPU time so far, user and system, in nanoseconds.
inline double ProcessCpuNs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto ns = [](const timeval& t) { return double(t.tv_sec) * 1e9 + double(t.tv_usec) * 1e3; };
  return ns(usage.ru_utime) + ns(usage.ru_stime);
}

// A private configuration and runtime folder for the whole benchmark
// process: the user's registry file is never touched and a running copy of
// the program is never met.
class PrivateHome {
 public:
  PrivateHome() {
    std::string dir = (std::filesystem::temp_directory_path() / "tipsograph-bench-XXXXXX").string();
    if (mkdtemp(dir.data()) == nullptr) return;
    dir_ = dir;
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
  }
  ~PrivateHome() {
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }
  PrivateHome(const PrivateHome&) = delete;
  PrivateHome& operator=(const PrivateHome&) = delete;

 private:
  std::string dir_;
};

}  // namespace bench

// BENCHMARK_MAIN inside a PrivateHome.
#define TIPSOGRAPH_BENCHMARK_MAIN()      \
  int main(int argc, char** argv) {      \
    bench::PrivateHome home;             \
    benchmark::Initialize(&argc, argv);  \
    benchmark::RunSpecifiedBenchmarks(); \
    benchmark::Shutdown();               \
    return 0;                            \
  }

#endif
