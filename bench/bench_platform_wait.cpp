// The platform's wait: how soon a thread blocked in
// MsgWaitForMultipleObjectsEx returns once another thread sets its event,
// and what an idle message loop (250 ms waits, as the frame's) costs in
// CPU time per second.
#include <windows.h>

#include <time.h>

#include <atomic>
#include <thread>

#include "bench_util.h"

namespace {

double ThreadCpuNs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) * 1e9 + double(now.tv_nsec);
}

// Ping-pong: the benchmark thread sets ping and waits for pong; the other
// thread returns from its message wait on ping and sets pong. One iteration
// is two wake-ups; "one_way_ns" is half of it.
void BM_WakeLatency(benchmark::State& state) {
  HANDLE ping = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE pong = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  std::atomic<bool> stop{false};
  std::thread responder([&] {
    while (!stop.load()) {
      if (MsgWaitForMultipleObjectsEx(1, &ping, 250, QS_ALLINPUT, 0) == WAIT_OBJECT_0)
        SetEvent(pong);
    }
  });
  auto start = std::chrono::steady_clock::now();
  int64_t n = 0;
  for (auto _ : state) {
    SetEvent(ping);
    WaitForSingleObject(pong, INFINITE);
    ++n;
  }
  std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
  stop = true;
  SetEvent(ping);
  responder.join();
  CloseHandle(ping);
  CloseHandle(pong);
  double roundTrip = took.count() / double(n);
  bench::ReportRatio(state, roundTrip / 2);
  state.counters["one_way_ns"] = roundTrip / 2;
}
BENCHMARK(BM_WakeLatency)->UseRealTime();

// One second of an idle frame loop: four 250 ms message waits on an event
// nobody sets. The ratio is CPU time per second over one frame copy.
void BM_IdleLoopCpuPerSecond(benchmark::State& state) {
  HANDLE never = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  double cpu = 0;
  int64_t seconds = 0;
  for (auto _ : state) {
    double before = ThreadCpuNs();
    for (int i = 0; i < 4; ++i) {
      MsgWaitForMultipleObjectsEx(1, &never, 250, QS_ALLINPUT, 0);
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
    cpu += ThreadCpuNs() - before;
    ++seconds;
  }
  CloseHandle(never);
  double perSecond = cpu / double(seconds);
  bench::ReportRatio(state, perSecond);
  state.counters["cpu_ns_per_s"] = perSecond;
}
BENCHMARK(BM_IdleLoopCpuPerSecond)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

TIPSOGRAPH_BENCHMARK_MAIN();
