// The web program's watcher of the log, as the render thread meets it every
// frame: a log as it was (the usual frame), and a log that changed (a tap:
// the report and its line made again), for the heaviest log the controls
// allow at a common weight. The line goes nowhere here.
#include <windows.h>

#include <web/web_page.h>

#include <cstring>

#include "bench_util.h"
#include "heavy_log.h"
#include "estimator/LogWatch.h"
#include "estimator/TipsographApp.h"

namespace platform::web {
void ShowBesideScreen(const char* utf8) {
  benchmark::DoNotOptimize(std::strlen(utf8));
}
void ShowLog(const int32_t*, int) {}
void KeepPanel(int32_t, int32_t, int32_t) {}
bool KeptPanel(int32_t*, int32_t*, int32_t*) {
  return false;
}
bool TakePageRequest(PageRequest*) {
  return false;
}
bool KeptLimit(int32_t*) {
  return false;
}
}  // namespace platform::web

namespace {

void BM_WatchSameLog(benchmark::State& state) {
  const DrinkLog log = bench::SixteenHeavyDrinks();
  WatchLog(log);
  bench::RunAsRatio(state, [&] { WatchLog(log); });
}
BENCHMARK(BM_WatchSameLog);

void BM_WatchChangedLog(benchmark::State& state) {
  DrinkLog logs[2] = {bench::SixteenHeavyDrinks(), bench::SixteenHeavyDrinks()};
  logs[1].weightKg = 41;
  int which = 0;
  bench::RunAsRatio(state, [&] {
    which ^= 1;
    WatchLog(logs[which]);
  });
}
BENCHMARK(BM_WatchChangedLog);

}  // namespace

TIPSOGRAPH_BENCHMARK_MAIN();
