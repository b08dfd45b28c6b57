// The report's series over the same steps, from the first drink in the
// list on. Each drink's values (its full height d, absorption steps a,
// chart's elimination steps n and first step s) are the chart's, with the
// chart's arithmetic: truncating division, every product formed in full
// before its division. The standard estimate is kept exactly, in whole
// fractions of a mg/L, and rounded up only where a step shows it.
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
// The shapes are the drinks as the body counts them, a day later for those
// listed after the first at an earlier minute. A drink still before the
// first counts from its own step: the pool starts at the earliest drink, not
// at step 0, so that an earlier drink keeps the later ones waiting. A drink
// with d <= 0 adds nothing.
//
// What follows from the rule, and what the tests hold it to:
//   - one drink rises and peaks as on the chart and falls at most one step
//     longer (the chart's n = 12 d / 100 is truncated; the pool is not);
//   - at every step the series is at least the chart's, when no drink is
//     counted a day later: the rises are the same, the chart removes
//     d / n >= 100 / 12 of each drink a step and the pool 100 / 12 of all
//     of them together, and the sum of truncated parts is at most the
//     truncated sum;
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

// The standard estimate's pool is kept in units of 1 / (2 r w) mg/L, r in
// thousandths and w the weight: a drink of g grams adds exactly 2 g 10^6 of
// them (g 1000 / (r w) mg/L), and 150 mg/L an hour, 2.5 mg/L a minute, is
// exactly 5 r w of them a minute.
struct StandardJoin {
  int64_t minute;
  int64_t units;
};

struct StandardPool {
  int64_t unitsPerMgPerLitre;
  int64_t eliminatedPerMinute;

  // The pool `minutes` after it held `units`, never below empty; no product
  // is formed that could overflow, however far apart the minutes are.
  int64_t Drained(int64_t units, int64_t minutes) const {
    if (minutes >= units / eliminatedPerMinute + 1) return 0;
    return std::max<int64_t>(0, units - eliminatedPerMinute * minutes);
  }
  // The whole mg/L at or above a pool.
  int32_t RoundedUp(int64_t units) const {
    return int32_t(std::min<int64_t>((units + unitsPerMgPerLitre - 1) / unitsPerMgPerLitre,
                                     std::numeric_limits<int32_t>::max()));
  }
};

// The drinks that join the standard's pool (those with alcohol), at their
// minutes as the answer counts them, in the order of those minutes.
int32_t StandardJoins(const DrinkLog& log, int32_t count, StandardJoin* joins) {
  int32_t joinCount = 0;
  for (int32_t i = 0; i < count; ++i) {
    const DrinkEntry& drink = log.drinks[i];
    if (drink.grams <= 0) continue;
    const int64_t minute = int64_t(drink.timeMinutes) + (CountsNextDay(log, i) ? 1440 : 0);
    joins[joinCount++] = {minute, 2 * int64_t(drink.grams) * 1000000};
  }
  std::stable_sort(joins, joins + joinCount, [](const StandardJoin& x, const StandardJoin& y) {
    return x.minute < y.minute;
  });
  return joinCount;
}

// The standard's series: step k covers the minutes origin + 5 k to
// origin + 5 k + 4, and shows the largest the pool holds in them (at the
// step's start, or just after a drink joins inside it), rounded up to the
// whole mg/L, so that no moment at or above the limit falls between steps.
void AddStandard(const StandardPool& rule, const StandardJoin* joins, int32_t joinCount,
                 int64_t origin, int32_t* samples, int64_t steps) {
  int64_t pool = 0;
  int64_t poolMinute = joinCount > 0 ? std::min(joins[0].minute, origin) : origin;
  int32_t next = 0;
  for (int64_t k = 0; k < steps; ++k) {
    const int64_t start = origin + 5 * k;
    for (; next < joinCount && joins[next].minute <= start; ++next) {
      pool = rule.Drained(pool, joins[next].minute - poolMinute) + joins[next].units;
      poolMinute = joins[next].minute;
    }
    pool = rule.Drained(pool, start - poolMinute);
    poolMinute = start;
    int64_t largest = pool;
    for (; next < joinCount && joins[next].minute < start + 5; ++next) {
      pool = rule.Drained(pool, joins[next].minute - poolMinute) + joins[next].units;
      poolMinute = joins[next].minute;
      largest = std::max(largest, pool);
    }
    if (largest == 0 && next == joinCount) break;  // nothing is left to come
    samples[k] = rule.RoundedUp(largest);
  }
}

// The first step from which the standard's series holds nothing: the first
// whose start is at or past the minute at which the pool, after its last
// join, is empty.
int64_t StandardEnd(const StandardPool& rule, const StandardJoin* joins, int32_t joinCount,
                    int64_t origin) {
  if (joinCount == 0) return 0;
  int64_t pool = 0;
  int64_t poolMinute = joins[0].minute;
  for (int32_t i = 0; i < joinCount; ++i) {
    pool = rule.Drained(pool, joins[i].minute - poolMinute) + joins[i].units;
    poolMinute = joins[i].minute;
  }
  const int64_t empty =
      poolMinute + (pool + rule.eliminatedPerMinute - 1) / rule.eliminatedPerMinute;
  return empty <= origin ? 0 : (empty - origin + 4) / 5;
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
    if (AtOrAbove(sample, limit)) {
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
  DrinkShape counted[kMaxDrinks];  // as the body counts them
  int64_t chartEnd = 0;
  for (int32_t i = 0; i < count; ++i) {
    ShapeOfDrink(log.drinks[i], log.sex, log.weightKg, origin, &shapes[i]);
    if (shapes[i].d > 0) chartEnd = std::max(chartEnd, shapes[i].ChartEnd());
    counted[i] = shapes[i];
    if (CountsNextDay(log, i)) {
      counted[i].s += 1440 / 5;
      report.nextDayMinutes.push_back(log.drinks[i].timeMinutes);
    }
  }
  PoolJoin joins[kMaxDrinks];
  const int32_t joinCount = PoolJoins(counted, count, joins);
  const int64_t bodyEnd = BodyEnd(joins, joinCount);

  const int64_t ratio = StandardRatio(log.sex);
  const StandardPool rule = {2 * ratio * log.weightKg, 5 * ratio * log.weightKg};
  StandardJoin standardJoins[kMaxDrinks];
  const int32_t standardCount = StandardJoins(log, count, standardJoins);
  const int64_t standardEnd = StandardEnd(rule, standardJoins, standardCount, report.originMinutes);

  // One step past the last that holds alcohol shows the curve back at zero.
  const int64_t steps = std::clamp<int64_t>(std::max({chartEnd, bodyEnd, standardEnd}) + 1,
                                            kCurveSteps, kMaxReportSteps);

  report.chart.samples.assign(size_t(steps), 0);
  for (int32_t i = 0; i < count; ++i) {
    if (shapes[i].d > 0) {
      AddRise(shapes[i], report.chart.samples.data(), steps);
      AddOwnFall(shapes[i], report.chart.samples.data(), steps);
    }
  }
  report.body.samples.assign(size_t(steps), 0);
  AddBody(counted, count, joins, joinCount, report.body.samples.data(), steps);
  report.standard.samples.assign(size_t(steps), 0);
  AddStandard(rule, standardJoins, standardCount, report.originMinutes,
              report.standard.samples.data(), steps);
  report.answer.samples.resize(size_t(steps));
  for (size_t k = 0; k < size_t(steps); ++k) {
    report.answer.samples[k] =
        std::max({report.chart.samples[k], report.body.samples[k], report.standard.samples[k]});
  }

  ReadSeries(&report.chart, log.limit, chartEnd);
  ReadSeries(&report.body, log.limit, bodyEnd);
  ReadSeries(&report.standard, log.limit, standardEnd);
  ReadSeries(&report.answer, log.limit, std::max({chartEnd, bodyEnd, standardEnd}));
  return report;
}
