// The report of the heaviest log the controls allow at a common weight
// (sixteen drinks of 200 g, a woman of 40 kg): its steps until every
// series is back at zero (the body needs more of them than the chart or the
// standard estimate), the answer from them, and with its summary, CSV and
// JSON. The goal is under 1 ms for the steps and the summary.
#include <windows.h>

#include "ReportFormat.h"
#include "bench_util.h"
#include "heavy_log.h"
#include "estimator/Report.h"
#include "estimator/TipsographApp.h"

namespace {

void BM_ReportSteps(benchmark::State& state) {
  const DrinkLog log = bench::SixteenHeavyDrinks();
  bench::RunAsRatio(state, [&] {
    CurveReport report = ReportCurve(log);
    benchmark::DoNotOptimize(report.answer.samples.data());
  });
  state.counters["steps"] = double(ReportCurve(log).Steps());
}
BENCHMARK(BM_ReportSteps);

void BM_ReportSummary(benchmark::State& state) {
  const DrinkLog log = bench::SixteenHeavyDrinks();
  bench::RunAsRatio(state, [&] {
    std::string text = SummaryText(log, ReportCurve(log));
    benchmark::DoNotOptimize(text.data());
  });
}
BENCHMARK(BM_ReportSummary);

void BM_ReportCsv(benchmark::State& state) {
  const DrinkLog log = bench::SixteenHeavyDrinks();
  bench::RunAsRatio(state, [&] {
    std::string text = CsvText(ReportCurve(log));
    benchmark::DoNotOptimize(text.data());
  });
}
BENCHMARK(BM_ReportCsv);

void BM_ReportJson(benchmark::State& state) {
  const DrinkLog log = bench::SixteenHeavyDrinks();
  bench::RunAsRatio(state, [&] {
    std::string text = JsonText(log, ReportCurve(log));
    benchmark::DoNotOptimize(text.data());
  });
}
BENCHMARK(BM_ReportJson);

}  // namespace

TIPSOGRAPH_BENCHMARK_MAIN();
