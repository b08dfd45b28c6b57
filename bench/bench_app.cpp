// The whole application on the headless screen, with its real artwork:
// the process's CPU per second at 20 frames per second with sixteen drinks
// logged, and the time from a tap to the first presented frame that shows
// it.
#include <windows.h>

#include <platform/headless.h>
#include <platform/resources.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "app/TipsographConfig.h"
#include "bench_util.h"
#include "estimator/TipsographApp.h"
#include "settings/Settings.h"

extern const platform::ResourceModule kExecutableResources;

namespace {

using Clock = std::chrono::steady_clock;

FrameConfig AppConfig() {
  return TipsographConfig(platform::InstanceOf(kExecutableResources));
}

// Sixteen drinks of 30 g over the evening, a woman of 55 kg: the band and
// both list columns.
void StoreSixteenDrinks() {
  WriteSetting("nbmoment", "16", "Tipsograph");
  for (int i = 0; i < 16; ++i) {
    char name[16], text[32];
    std::snprintf(name, sizeof name, "data_%d", i);
    std::snprintf(text, sizeof text, "%d/30/%d", 1140 + 15 * i, i % 2);
    WriteSetting(name, text, "Tipsograph");
  }
  WriteSetting("weight", "55", "Tipsograph");
  WriteSetting("sex", "0", "Tipsograph");
}

// Runs the application on this thread while `drive` runs on another and
// then asks it to quit.
template <typename Drive>
void RunApp(Drive&& drive) {
  platform::headless::Select();
  FrameConfig config = AppConfig();
  CTipsographApp app(&config);
  std::thread driver([&app, &drive] {
    platform::headless::WaitForFrame(platform::headless::FrameCount(), 10000);
    drive();
    app.RequestQuit();
  });
  app.Run();
  driver.join();
  UnregisterClassW(u"Tipsograph WndCls", config.instance);
  // The destroyed window left WM_QUIT in this thread's queue; the next run
  // must not take it for its own.
  MSG left;
  while (PeekMessageW(&left, nullptr, 0, 0, PM_REMOVE)) {
  }
}

void BM_SixteenDrinksProcessCpu(benchmark::State& state) {
  StoreSixteenDrinks();
  double fraction = 0;
  for (auto _ : state) {
    RunApp([&fraction] {
      double cpuBefore = bench::ProcessCpuNs();
      auto wallBefore = Clock::now();
      std::this_thread::sleep_for(std::chrono::seconds(5));
      std::chrono::duration<double, std::nano> wall = Clock::now() - wallBefore;
      fraction = (bench::ProcessCpuNs() - cpuBefore) / wall.count();
    });
  }
  state.counters["cpu_percent_of_core"] = fraction * 100;
}
BENCHMARK(BM_SixteenDrinksProcessCpu)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each tap flips the editor's meal flag, which shows or hides the plate
// over the toggle; the tap counts as shown when the toggle's middle pixel
// changes in a presented frame.
void BM_TapToFrame(benchmark::State& state) {
  const int taps = int(state.range(0));
  std::vector<double> latenciesMs;
  for (auto _ : state) {
    RunApp([&latenciesMs, taps] {
      for (int i = 0; i < taps; ++i) {
        uint16_t before = platform::headless::FrontPixel(221, 255);
        uint64_t seen = platform::headless::FrameCount();
        auto tapped = Clock::now();
        platform::headless::Tap(221, 255);
        for (;;) {
          seen = platform::headless::WaitForFrame(seen, 2000);
          if (platform::headless::FrontPixel(221, 255) != before) break;
          if (Clock::now() - tapped > std::chrono::seconds(2)) break;
        }
        latenciesMs.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - tapped).count());
      }
    });
  }
  std::sort(latenciesMs.begin(), latenciesMs.end());
  if (latenciesMs.empty()) return;
  double sum = 0;
  for (double v : latenciesMs) sum += v;
  state.counters["taps"] = double(latenciesMs.size());
  state.counters["mean_ms"] = sum / double(latenciesMs.size());
  state.counters["p99_ms"] = latenciesMs[latenciesMs.size() * 99 / 100];
  state.counters["max_ms"] = latenciesMs.back();
  // The goal: never more than one frame period (50 ms) plus 5 ms.
  state.counters["max_over_goal_ms"] = latenciesMs.back() - 55.0;
}
BENCHMARK(BM_TapToFrame)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

TIPSOGRAPH_BENCHMARK_MAIN();
