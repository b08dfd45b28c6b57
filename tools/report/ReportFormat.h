// The report's forms: a few lines of plain words (or the one line of its
// two times), one CSV row per step, and JSON with both. The words follow
// the answer, the latest of the series at every step; the program's own
// model and the chart's are named where they would say something earlier.
#ifndef TIPSOGRAPH_TOOLS_REPORT_REPORTFORMAT_H
#define TIPSOGRAPH_TOOLS_REPORT_REPORTFORMAT_H

#include <cstdint>
#include <string>

#include "estimator/Report.h"
#include "estimator/TipsographApp.h"

// "HH:MM" of a minute counted from midnight of the first day, and the day
// it falls on (0 the first day, 1 the next, -1 the day before).
std::string ClockOf(int64_t minutes);
int64_t DayOf(int64_t minutes);
// mg/L in g/L with no more decimals than it needs: 300 "0.3", 2119 "2.119".
std::string GramsPerLitre(int64_t mgPerLitre);

// Why no estimate was made, in one sentence; empty when one was.
std::string NoEstimateText(const DrinkLog& log, const CurveReport& report);

std::string SummaryText(const DrinkLog& log, const CurveReport& report);
// The summary's two times in one line of words, as the web page shows it
// beside the screen: "Under 0.5 g/L from 14:30 the next day, at zero from
// 19:30 the next day."
std::string ReportLine(const CurveReport& report);
std::string CsvText(const CurveReport& report);
std::string JsonText(const DrinkLog& log, const CurveReport& report);

#endif
