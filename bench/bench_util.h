// Shared by the benchmarks: every figure is reported beside the cost of
// copying one 240x320 16-bit frame, measured in the same run, so that the
// ratio means the same on any machine.
#ifndef TIPSOGRAPH_BENCH_BENCH_UTIL_H
#define TIPSOGRAPH_BENCH_BENCH_UTIL_H

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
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

}  // namespace bench

#endif
