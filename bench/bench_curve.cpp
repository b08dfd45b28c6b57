// The curve computed every frame: the default drink, and the heaviest log
// the controls allow at a common weight (sixteen drinks of 200 g, 40 kg).
#include <windows.h>

#include <cstdlib>
#include <memory>

#include "app/TipsographConfig.h"
#include "bench_util.h"
#include "estimator/TipsographApp.h"

namespace {

// The application loads and saves its log in the registry file of the
// benchmark's private home.
std::unique_ptr<CTipsographApp> MakeApp() {
  FrameConfig config = TipsographConfig(nullptr);
  return std::make_unique<CTipsographApp>(&config);
}

void BM_CurveDefaultDrink(benchmark::State& state) {
  auto app = MakeApp();
  static_cast<DrinkLog&>(*app) = kFirstStartLog;
  bench::RunAsRatio(state, [&] {
    app->ComputeCurve();
    benchmark::DoNotOptimize(app->heights);
  });
}
BENCHMARK(BM_CurveDefaultDrink);

void BM_CurveSixteenHeavyDrinks(benchmark::State& state) {
  auto app = MakeApp();
  app->sex = 0;
  app->weightKg = 40;
  app->drinkCount = kMaxDrinks;
  for (int i = 0; i < kMaxDrinks; ++i) app->drinks[i] = {1080 + 15 * i, 200, i % 2};
  bench::RunAsRatio(state, [&] {
    app->ComputeCurve();
    benchmark::DoNotOptimize(app->heights);
  });
}
BENCHMARK(BM_CurveSixteenHeavyDrinks);

}  // namespace

TIPSOGRAPH_BENCHMARK_MAIN();
