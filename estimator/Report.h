// The curve in words and numbers: the same model and arithmetic as the
// chart, step by step from the first drink in the list, but carried on past
// the chart's hundred steps until every drink has left the blood. What it
// says (the peak, the times above the limit, when it is under again and
// when at zero) is worked out from those steps alone.
#ifndef TIPSOGRAPH_ESTIMATOR_REPORT_H
#define TIPSOGRAPH_ESTIMATOR_REPORT_H

#include <cstdint>
#include <vector>

#include "estimator/TipsographApp.h"

// The report never runs further than this many five-minute steps (128 days)
// from the first drink, whatever the log holds: a drink's contribution
// lasts a + n steps, and although a full height is held to what sixteen
// drinks can add up in 32 bits, n could then reach some sixteen million
// steps. The longest drink the controls can enter (200 g for a woman of
// 1 kg, without a meal) lasts 36372 steps; a log that is still above zero
// here is cut, and the report says so.
constexpr int32_t kMaxReportSteps = 128 * 24 * 12;

// Steps first to end - 1 lie above the limit; end is the first step at or
// under it again (the report's last step + 1 when it was cut while above).
struct ReportInterval {
  int32_t first;
  int32_t end;
};

struct CurveReport {
  // The minute of the day at which step 0 begins: the first drink's
  // five-minute step. Step k begins 5 * k minutes later; past 1439 lies in
  // the next day (and below 0 in the day before, for a hand-edited time).
  int64_t originMinutes = 0;
  // mg/L at each step, from step 0. At least the chart's hundred steps;
  // with no drink, none.
  std::vector<int32_t> samples;
  int32_t limit = 0;  // mg/L
  // The largest sample, 0 when none is positive; peakStep is its first step,
  // -1 when the peak is 0.
  int32_t peak = 0;
  int32_t peakStep = -1;
  // Every run of steps above the limit, in order.
  std::vector<ReportInterval> above;
  // The last step above the limit (-1: never above), and the first step
  // from which it stays at or under it.
  int32_t lastAboveStep = -1;
  int32_t underStep = 0;
  // The first step from which it stays at zero or below.
  int32_t zeroStep = 0;
  // False when some drink still adds to the steps after the last one
  // (cut at kMaxReportSteps).
  bool complete = true;

  int64_t MinutesOf(int32_t step) const { return originMinutes + 5 * int64_t(step); }
};

// Works the report out from a log. Pure: reads only its argument.
CurveReport ReportCurve(const DrinkLogView& log);

#endif
