// The frame's own cost: the render loop around an empty OnFrame (flip,
// frame wait, flags) per frame, and the whole process's CPU per second
// while it runs at 20 frames per second on the headless screen.
#include <windows.h>

#include <platform/headless.h>
#include <platform/resources.h>

#include <time.h>

#include <atomic>

#include "bench_util.h"
#include "frame/FrameApp.h"

namespace {

const platform::ResourceModule kNoResources = {nullptr, 0};

double ThreadCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

// Draws nothing; notes the render thread's CPU time at every frame.
class EmptyApp : public CFrameApp {
 public:
  EmptyApp(const FrameConfig& c, int wanted) : CFrameApp(&c), framesWanted(wanted) {}

  HRESULT OnFrame(CGapiSurface*, DWORD) override {
    double now = ThreadCpuNs();
    if (frames == 0) firstCpuNs = now;
    lastCpuNs = now;
    if (++frames >= framesWanted) RequestQuit();
    return 0;
  }

  const int framesWanted;
  int frames = 0;
  double firstCpuNs = 0;
  double lastCpuNs = 0;
};

struct RunFigures {
  double loopNsPerFrame;
  double processCpuFraction;
};

RunFigures RunFor(int frames) {
  platform::headless::Select();
  FrameConfig config{};
  config.instance = platform::InstanceOf(kNoResources);
  config.appName = u"FrameBench";
  config.framesPerSecond = 20;
  config.displayFlags = 0x1000;
  config.displayMode = 1;
  EmptyApp app(config, frames);
  double cpuBefore = bench::ProcessCpuNs();
  auto wallBefore = std::chrono::steady_clock::now();
  app.Run();
  std::chrono::duration<double, std::nano> wall = std::chrono::steady_clock::now() - wallBefore;
  double cpu = bench::ProcessCpuNs() - cpuBefore;
  UnregisterClassW(u"FrameBench WndCls", config.instance);
  // The destroyed window left WM_QUIT in this thread's queue; the next run
  // must not take it for its own.
  MSG left;
  while (PeekMessageW(&left, nullptr, 0, 0, PM_REMOVE)) {
  }
  return {(app.lastCpuNs - app.firstCpuNs) / double(app.frames - 1), cpu / wall.count()};
}

// Everything the render thread does per frame but OnFrame.
void BM_FrameLoopOverhead(benchmark::State& state) {
  RunFigures figures{};
  for (auto _ : state) figures = RunFor(60);
  state.counters["loop_ns_per_frame"] = figures.loopNsPerFrame;
  bench::ReportRatio(state, figures.loopNsPerFrame);
}
BENCHMARK(BM_FrameLoopOverhead)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole process, main thread and message loop included, over 5 s.
void BM_IdleProcessCpu(benchmark::State& state) {
  RunFigures figures{};
  for (auto _ : state) figures = RunFor(100);
  state.counters["cpu_percent_of_core"] = figures.processCpuFraction * 100;
}
BENCHMARK(BM_IdleProcessCpu)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

TIPSOGRAPH_BENCHMARK_MAIN();
