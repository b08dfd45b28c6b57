// The report's two series over the same steps, from the first drink in the
// list on. Each drink's values (its full height d, absorption steps a,
// chart's elimination steps n and first step s) are the chart's, with the
// chart's arithmetic: truncating division, every product formed in full
// before its division.
#include "estimator/Report.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "estimator/DrinkShape.h"

namespace {

// The body empties its pool by 100 mg/L an hour: 100 twelfths of a mg/L in
// each five-minute step. The pool is kept in twelfths so that this rate is
// exact; a step's value is the pool truncated to whole mg/L.
constexpr int64_t kTwelfths = 12;
constexpr int64_t kEliminatedPerStep = 100;

// A drink's full height joining the body's pool, in twelfths of a mg/L.
struct PoolJoin {
  int64_t step;
  int64_t twelfths;
};

// The drinks that join the pool (those of a full height above 0), in the
// order of the steps at which they join; their count.
int32_t PoolJoins(const DrinkShape* shapes, int32_t count, PoolJoin* joins) {
  int32_t joinCount = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (shapes[i].d > 0) joins[joinCount++] = {shapes[i].Peak(), kTwelfths * shapes[i].d};
  }
  std::sort(joins, joins + joinCount,
            [](const PoolJoin& x, const PoolJoin& y) { return x.step < y.step; });
  return joinCount;
}

// The pool at the start of step `to`, when it held `pool` after the joins
// of step `from` and nothing joined in between: one step's elimination at
// each step from `from` to `to` - 1, never below empty. This lets the pool
// cross any gap between drinks, however long a hand-edited log makes it,
// at no cost.
int64_t Drained(int64_t pool, int64_t from, int64_t to) {
  const int64_t steps = to - from;
  return pool > kEliminatedPerStep * steps ? pool - kEliminatedPerStep * steps : 0;
}

// The body's series. The rule, step by step from the earliest drink:
//
//   - each drink rises exactly as on the chart, (i * d) / a at its steps s
//     to s + a - 1;
//   - at step s + a its full height d joins the one pool: 12 * d twelfths;
//   - the step's value is the pool / 12, truncated, plus the rises of the
//     drinks still rising;
//   - then the body removes 100 twelfths from the pool, or what is left.
//
// Drinks before the first in list order count from their own steps: the
// pool starts at the earliest drink, not at step 0, so that an earlier
// drink keeps the later ones waiting. A drink with d <= 0 adds nothing.
//
// What follows from the rule, and what the tests hold it to:
//   - one drink rises and peaks as on the chart and falls at most one step
//     longer (the chart's n = 12 d / 100 is truncated; the pool is not);
//   - at every step the series is at least the chart's: the rises are the
//     same, the chart removes d / n >= 100 / 12 of each drink a step and the
//     pool 100 / 12 of all of them together, and the sum of truncated parts
//     is at most the truncated sum;
//   - splitting a drink into parts at the same minute moves its times by a
//     few steps at most (the truncation of each part's d), never by hours;
//   - adding a drink never makes "under" or "at zero" earlier: it only adds
//     to the rises and to the pool.
void AddBody(const DrinkShape* shapes, int32_t count, const PoolJoin* joins, int32_t joinCount,
             int32_t* samples, int64_t steps) {
  for (int32_t i = 0; i < count; ++i) {
    if (shapes[i].d > 0) AddRise(shapes[i], samples, steps);
  }

  // The pool as it comes into step 0, from the drinks that joined before it.
  int64_t pool = 0;
  int64_t poolStep = joinCount > 0 ? std::min<int64_t>(joins[0].step, 0) : 0;
  int32_t next = 0;
  for (; next < joinCount && joins[next].step < 0; ++next) {
    pool = Drained(pool, poolStep, joins[next].step) + joins[next].twelfths;
    poolStep = joins[next].step;
  }
  if (poolStep < 0) pool = Drained(pool, poolStep, 0);

  for (int64_t k = 0; k < steps; ++k) {
    for (; next < joinCount && joins[next].step == k; ++next) pool += joins[next].twelfths;
    if (pool == 0 && next == joinCount) break;  // nothing is left to come
    samples[k] += int32_t(pool / kTwelfths);
    pool = Drained(pool, k, k + 1);
  }
}

// The first step from which the body's series holds nothing: after the
// last join, the pool shows a value while it holds 12 twelfths or more.
int64_t BodyEnd(const PoolJoin* joins, int32_t joinCount) {
  if (joinCount == 0) return 0;
  int64_t pool = 0;
  int64_t poolStep = joins[0].step;
  for (int32_t i = 0; i < joinCount; ++i) {
    pool = Drained(pool, poolStep, joins[i].step) + joins[i].twelfths;
    poolStep = joins[i].step;
  }
  // Every rise ends before its own drink joins, so none lasts past the
  // last join.
  return pool >= kTwelfths ? poolStep + (pool - kTwelfths) / kEliminatedPerStep + 1 : poolStep;
}

// What a series says against the limit; `end` is the first step from which
// it holds nothing (it may lie past the series, when cut).
void ReadSeries(CurveSeries* series, int32_t limit, int64_t end) {
  series->complete = end <= kMaxReportSteps;
  const int32_t last = int32_t(series->samples.size());
  for (int32_t k = 0; k < last; ++k) {
    const int32_t sample = series->samples[size_t(k)];
    if (sample > series->peak) {
      series->peak = sample;
      series->peakStep = k;
    }
    if (sample > limit) {
      if (series->lastAboveStep != k - 1 || series->above.empty()) series->above.push_back({k, k});
      series->above.back().end = k + 1;
      series->lastAboveStep = k;
    }
    if (sample > 0) series->zeroStep = k + 1;
  }
  series->underStep = series->lastAboveStep + 1;
}

}  // namespace

CurveReport ReportCurve(const DrinkLog& log) {
  CurveReport report;
  report.limit = log.limit;
  const int32_t count = std::clamp<int32_t>(log.drinkCount, 0, kMaxDrinks);
  if (count == 0) return report;

  report.originMinutes = log.drinks[0].timeMinutes;
  if (log.weightKg <= 0) {
    report.estimate = Estimate::kNoWeight;
    return report;
  }
  for (int32_t i = 0; i < count; ++i) {
    if (log.drinks[i].grams < 0) {
      report.estimate = Estimate::kNegativeGrams;
      return report;
    }
  }

  // The first drink in list order fixes step 0, not the earliest.
  const int64_t origin = OriginStep(log);
  DrinkShape shapes[kMaxDrinks];
  int64_t chartEnd = 0;
  for (int32_t i = 0; i < count; ++i) {
    ShapeOfDrink(log.drinks[i], log.sex, log.weightKg, origin, &shapes[i]);
    if (shapes[i].d > 0) chartEnd = std::max(chartEnd, shapes[i].ChartEnd());
  }
  PoolJoin joins[kMaxDrinks];
  const int32_t joinCount = PoolJoins(shapes, count, joins);
  const int64_t bodyEnd = BodyEnd(joins, joinCount);
  // One step past the last that holds alcohol shows the curve back at zero.
  const int64_t steps =
      std::clamp<int64_t>(std::max(chartEnd, bodyEnd) + 1, kCurveSteps, kMaxReportSteps);

  report.chart.samples.assign(size_t(steps), 0);
  for (int32_t i = 0; i < count; ++i) {
    if (shapes[i].d > 0) {
      AddRise(shapes[i], report.chart.samples.data(), steps);
      AddOwnFall(shapes[i], report.chart.samples.data(), steps);
    }
  }
  report.body.samples.assign(size_t(steps), 0);
  AddBody(shapes, count, joins, joinCount, report.body.samples.data(), steps);

  ReadSeries(&report.chart, log.limit, chartEnd);
  ReadSeries(&report.body, log.limit, bodyEnd);
  return report;
}
