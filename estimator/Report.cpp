// The report's steps: each drink's rise over its absorption steps, its full
// height and its fall of about 100 mg/L an hour, added step by step from
// the first drink in the list, exactly as the chart adds them; only the
// window is longer. The per-drink arithmetic is the chart's, step for step:
// truncating division, every product formed in full before its division,
// the full height held to what sixteen drinks can add up in 32 bits.
#include "estimator/Report.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace {

constexpr int64_t kMaxFullHeight = std::numeric_limits<int32_t>::max() / kMaxDrinks;

struct DrinkShape {
  int64_t d = 0;  // full height, mg/L
  int64_t a = 0;  // absorption steps
  int64_t n = 0;  // elimination steps (0 or less: none)
  int64_t s = 0;  // first step, relative to the first drink's
  // The first step from which the drink adds nothing.
  int64_t End() const { return s + a + std::max<int64_t>(n, 0); }
};

// A weight of 0 kg or less is no person: such a drink adds nothing, as on
// the chart.
bool Shape(const DrinkEntry& drink, int32_t sex, int32_t weightKg, int64_t origin,
           DrinkShape* shape) {
  if (weightKg <= 0) return false;
  const bool withMeal = drink.withMeal == 1;
  int64_t factor = 660;  // distribution factor, in thousandths
  if (sex == 1) factor += 90;
  if (withMeal) factor += 200;
  shape->d = std::clamp((int64_t(drink.grams) * 1000000) / (int64_t(weightKg) * factor),
                        -kMaxFullHeight, kMaxFullHeight);
  shape->a = withMeal ? 18 : 9;
  shape->n = (shape->d * 12) / 100;
  shape->s = int64_t(drink.timeMinutes / 5) - origin;
  return true;
}

// Adds one drink to samples[0 .. count - 1], visiting only those steps.
void AddDrink(const DrinkShape& shape, int32_t* samples, int64_t count) {
  const int64_t d = shape.d, a = shape.a, n = shape.n, s = shape.s, e = s + a;
  const int64_t iFirst = std::max<int64_t>(0, -s);
  const int64_t iLast = std::min(a - 1, count - 1 - s);
  const int64_t jFirst = std::max<int64_t>(0, -e);
  const int64_t jLast = std::min(n - 1, count - 1 - e);
  // Products that fit in 32 bits divide there: the same quotients, cheaper.
  if (std::abs(d) * std::max(a, n) <= std::numeric_limits<int32_t>::max()) {
    const int32_t d32 = int32_t(d), a32 = int32_t(a), n32 = int32_t(n);
    for (int64_t i = iFirst; i <= iLast; ++i) samples[s + i] += (int32_t(i) * d32) / a32;
    for (int64_t j = jFirst; j <= jLast; ++j) {
      samples[e + j] += ((n32 - int32_t(j)) * d32) / n32;
    }
    return;
  }
  for (int64_t i = iFirst; i <= iLast; ++i) samples[s + i] += int32_t((i * d) / a);
  for (int64_t j = jFirst; j <= jLast; ++j) samples[e + j] += int32_t(((n - j) * d) / n);
}

}  // namespace

CurveReport ReportCurve(const DrinkLogView& log) {
  CurveReport report;
  report.limit = log.limit;
  const int32_t count = std::clamp<int32_t>(log.drinkCount, 0, kMaxDrinks);
  if (count == 0) return report;

  // The first drink in list order fixes step 0, not the earliest.
  const int64_t origin = log.drinks[0].timeMinutes / 5;
  report.originMinutes = 5 * origin;

  DrinkShape shapes[kMaxDrinks];
  bool adds[kMaxDrinks];
  int64_t end = 0;
  for (int32_t i = 0; i < count; ++i) {
    adds[i] = Shape(log.drinks[i], log.sex, log.weightKg, origin, &shapes[i]);
    if (adds[i]) end = std::max(end, shapes[i].End());
  }
  // One step past the last contribution shows the curve back at zero.
  const int64_t steps = std::clamp<int64_t>(end + 1, kCurveSteps, kMaxReportSteps);
  report.complete = end <= kMaxReportSteps;
  report.samples.assign(size_t(steps), 0);
  for (int32_t i = 0; i < count; ++i) {
    if (adds[i]) AddDrink(shapes[i], report.samples.data(), steps);
  }

  const int32_t last = int32_t(steps);
  for (int32_t k = 0; k < last; ++k) {
    const int32_t sample = report.samples[size_t(k)];
    if (sample > report.peak) {
      report.peak = sample;
      report.peakStep = k;
    }
    if (sample > log.limit) {
      if (report.lastAboveStep != k - 1 || report.above.empty()) report.above.push_back({k, k});
      report.above.back().end = k + 1;
      report.lastAboveStep = k;
    }
    if (sample > 0) report.zeroStep = k + 1;
  }
  report.underStep = report.lastAboveStep + 1;
  return report;
}
