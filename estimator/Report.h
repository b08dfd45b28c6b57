// The curve in words and numbers, step by step from the first drink in the
// list until every drink has left the blood, as four series on the chart's
// own five-minute steps:
//
// - the chart's: each drink rises, then fades on its own at about 100 mg/L
//   an hour, and the drinks are added, exactly as the chart draws its
//   hundred steps, carried on past them;
// - the body's: the same rises, but every drink's full height joins one
//   pool that the body empties at that one rate, however the glasses were
//   counted;
// - the standard estimate that other calculators give: each drink's grams
//   over r x the weight (r 0.68 for a man, 0.55 for a woman, no credit for
//   a meal) join one pool at the drink's own minute, which empties at
//   150 mg/L an hour;
// - the answer: at each step the largest of the three.
//
// Drinks whose falls overlap leave the chart's series together, several
// rates at once, so the chart's series says "under" and "at zero" too early
// for any evening of more than one drink; the program's own factors are
// larger than the standard's, so the body can say them earlier than other
// calculators do. What the report says in words (the peak, the times at or
// above the limit, when it is under again and when at zero) is read off
// the answer; the others are given beside it.
//
// The panel's clock wraps at midnight, so a drink set after midnight with
// it is stored with a minute smaller than the first drink's. The body and
// the standard count a drink listed after the first whose minute is less
// than the first's a day later; the chart draws it where it is stored, and
// since the answer also takes the chart, the words are never below what the
// screen shows either.
#ifndef TIPSOGRAPH_ESTIMATOR_REPORT_H
#define TIPSOGRAPH_ESTIMATOR_REPORT_H

#include <cstdint>
#include <vector>

#include "estimator/TipsographApp.h"

// The report never runs further than this many five-minute steps (128 days)
// from the first drink, whatever the log holds: a full height is held to
// what sixteen drinks can add up in 32 bits, and the pool of such a log
// would take some 66 years to empty. The longest drink the controls can
// enter (200 g for a woman of 1 kg, without a meal) lasts 36373 steps; a
// log that still holds alcohol at this bound is cut, and the report says
// so.
constexpr int32_t kMaxReportSteps = 128 * 24 * 12;

// Steps first to end - 1 lie at or above the limit; end is the first step
// under it again (the report's last step + 1 when it was cut while above).
struct ReportInterval {
  int32_t first;
  int32_t end;
};

// One series and what is read off it.
struct CurveSeries {
  // mg/L at each step, from step 0 (the first drink in the list).
  std::vector<int32_t> samples;
  // The largest sample, 0 when none is positive; peakStep is its first step,
  // -1 when the peak is 0.
  int32_t peak = 0;
  int32_t peakStep = -1;
  // Every run of steps at or above the limit, in order.
  std::vector<ReportInterval> above;
  // The last step at or above the limit (-1: never), and the first step
  // from which it stays under it.
  int32_t lastAboveStep = -1;
  int32_t underStep = 0;
  // The first step from which it stays at zero.
  int32_t zeroStep = 0;
  // False when the series still holds alcohol after its last step (cut at
  // kMaxReportSteps).
  bool complete = true;
};

// Whether the log admits an estimate at all. A weight of 0 kg or less is
// nobody's, and negative grams are no drink: the model's numbers for them
// mean nothing, and an answer of "no alcohol" would be an all-clear.
enum class Estimate { kMade, kNoWeight, kNegativeGrams };

struct CurveReport {
  Estimate estimate = Estimate::kMade;
  // The minute of the day at which step 0 begins: the first drink's own
  // minute, as the chart's axis counts its hours. Step k begins 5 * k
  // minutes later; past 1439 lies in the next day (and below 0 in the day
  // before, for a hand-edited time).
  int64_t originMinutes = 0;
  int32_t limit = 0;  // mg/L
  // All series have the same steps: at least the chart's hundred, and one
  // step past the last that holds alcohol in any; none with no drink or no
  // estimate.
  CurveSeries chart;
  CurveSeries body;
  CurveSeries standard;
  CurveSeries answer;
  // The stored minutes of the drinks that the body and the standard count
  // a day later, in list order.
  std::vector<int64_t> nextDayMinutes;

  int32_t Steps() const { return int32_t(body.samples.size()); }
  int64_t MinutesOf(int32_t step) const { return originMinutes + 5 * int64_t(step); }
};

// Whether a step's value counts as above the limit: at or above it, and for
// a limit of 0 any alcohol at all.
inline bool AtOrAbove(int32_t mgPerLitre, int32_t limit) {
  return mgPerLitre >= limit && mgPerLitre > 0;
}

// The standard estimate's ratio r, in thousandths, for a stored sex.
inline int64_t StandardRatio(int32_t sex) {
  return sex == 1 ? 680 : 550;
}

// Whether the body and the standard count drink i of the log a day later.
inline bool CountsNextDay(const DrinkLog& log, int32_t i) {
  return i > 0 && log.drinks[i].timeMinutes < log.drinks[0].timeMinutes;
}

// Works the report out from a log, against the log's limit. Pure: reads
// only its argument.
CurveReport ReportCurve(const DrinkLog& log);

#endif
