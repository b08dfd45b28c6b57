// The report in words and numbers. Times are the chart's: the first drink's
// own minute plus five minutes a step, as clock times with the day they
// fall on counted from the first drink's day.
#include "ReportFormat.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {

// Minutes in a day. DayOf and ClockOf share it, so the day and the clock time split a minute at
// the same midnight.
constexpr int64_t kMinutesPerDay = 1440;
// Twelve five-minute steps an hour make 288 a day. The division drops any part of a day, so the
// words name whole days only.
constexpr int kBoundDays = kMaxReportSteps / (24 * 12);

// Formats into 256 bytes and cuts longer text without a sign, so callers keep each call to short
// pieces and join the rest with +. The attribute lets the compiler check arguments against the
// format, hence the PRId64 and int casts at the calls.
__attribute__((format(printf, 1, 2))) std::string Format(const char* format, ...) {
  char text[256];
  va_list values;
  va_start(values, format);
  std::vsnprintf(text, sizeof text, format, values);
  va_end(values);
  return text;
}

// " the next day" and the like; nothing for the first drink's day.
std::string DayWords(int64_t day) {
  if (day == 0) return "";
  if (day == 1) return " the next day";
  if (day == -1) return " the day before";
  if (day > 1) return Format(" %" PRId64 " days later", day);
  return Format(" %" PRId64 " days before", -day);
}

// The day of a minute, counted from the first drink's day.
int64_t DayFromFirst(const CurveReport& report, int64_t minutes) {
  // Both sides are whole calendar days, not spans of 24 hours: with a first drink at 23:50, a time
  // twenty minutes later is already day 1.
  return DayOf(minutes) - DayOf(report.originMinutes);
}

std::string When(const CurveReport& report, int64_t minutes) {
  return ClockOf(minutes) + DayWords(DayFromFirst(report, minutes));
}

std::string StepTime(const CurveReport& report, int32_t step) {
  return When(report, report.MinutesOf(step));
}

std::string LimitText(const CurveReport& report) {
  return GramsPerLitre(report.limit) + " g/L";
}

// {"clock": "03:10", "day": 1, "minutes": 430}, minutes since step 0.
std::string JsonTime(const CurveReport& report, int32_t step) {
  const int64_t minutes = report.MinutesOf(step);
  // A first drink at 20:00 is minute 1200. Step 86 is 430 minutes on, at 1630, which gives clock
  // 03:10 and day 1.
  return Format("{\"clock\": \"%s\", \"day\": %" PRId64 ", \"minutes\": %" PRId64 "}",
                ClockOf(minutes).c_str(), DayFromFirst(report, minutes), 5 * int64_t(step));
}

bool Above(const CurveReport& report, size_t step) {
  // Strictly greater: a sample equal to the limit does not count as above. The step must be an
  // index into the body's samples.
  return report.body.samples[step] > report.limit;
}

// The bound, when a series is cut there.
std::string Bound(const CurveReport& report) {
  return "the report stops at " + StepTime(report, report.Steps()) +
         Format(", the end of the %d days it covers", kBoundDays);
}

// The times at which the chart's own model is earlier than the body's: its
// "under" and its "at zero", in words, each only where it is earlier.
std::vector<std::string> ChartEarlier(const CurveReport& report) {
  // Holds at most two phrases, "under" before "at zero", and SummaryText relies on that when it
  // joins them. Empty means the chart's model reaches neither point sooner.
  std::vector<std::string> times;
  const CurveSeries &chart = report.chart, &body = report.body;
  const int32_t last = report.Steps();
  // A body still above at the bound has its underStep there, so a chart that gets under before the
  // bound counts as earlier.
  if (!body.above.empty() && chart.underStep < body.underStep && chart.underStep < last) {
    times.push_back(chart.above.empty()
                        ? "never above " + LimitText(report)
                        : "under " + LimitText(report) + " from " + StepTime(report, chart.underStep));
  }
  // A body that never reaches zero within the bound is later than any chart that does. A chart
  // with no peak is left out, as it has no fall to zero to tell of.
  if (chart.complete && chart.peak > 0 && (!body.complete || chart.zeroStep < body.zeroStep)) {
    times.push_back("at zero from " + StepTime(report, chart.zeroStep));
  }
  return times;
}

// The opening brace has no indent because it follows a key, and the closing one has no newline so
// that JsonText can add its comma. Points the series never reaches are written as null, so the
// keys stay the same for every series.
std::string JsonSeries(const CurveReport& report, const CurveSeries& series) {
  const int32_t last = report.Steps();
  std::string text = "{\n";
  text += Format("      \"peak_mg_per_l\": %d,\n", int(series.peak));
  text +=
      "      \"peak\": " + (series.peakStep < 0 ? "null" : JsonTime(report, series.peakStep)) + ",\n";
  text += "      \"above\": [";
  for (size_t i = 0; i < series.above.size(); ++i) {
    text += (i == 0 ? "\n" : ",\n");
    // A bout still going at the bound has no end.
    const ReportInterval& bout = series.above[i];
    text += "        {\"from\": " + JsonTime(report, bout.first) +
            ", \"to\": " + (bout.end < last ? JsonTime(report, bout.end) : "null") + "}";
  }
  text += series.above.empty() ? "],\n" : "\n      ],\n";
  text += "      \"last_above\": " +
          (series.lastAboveStep < 0 ? "null" : JsonTime(report, series.lastAboveStep)) + ",\n";
  text += "      \"under_from\": " +
          (series.underStep < last ? JsonTime(report, series.underStep) : "null") + ",\n";
  text += "      \"zero_from\": " + (series.complete ? JsonTime(report, series.zeroStep) : "null") +
          ",\n";
  text += Format("      \"complete\": %s\n", series.complete ? "true" : "false");
  return text + "    }";
}

}  // namespace

// Rounds down, where plain division would round towards zero and put the minutes before midnight
// on day 0. Minute -1 gives -(1440 / 1440) = -1, -1440 also gives -1, and -1441 gives -2.
int64_t DayOf(int64_t minutes) {
  return minutes >= 0 ? minutes / kMinutesPerDay
                      : -((-minutes + kMinutesPerDay - 1) / kMinutesPerDay);
}

std::string ClockOf(int64_t minutes) {
  // Because DayOf rounds down, this is 0 to 1439 even for negative minutes: -10 is on day -1,
  // leaving 1430, or 23:50.
  const int64_t inDay = minutes - DayOf(minutes) * kMinutesPerDay;
  return Format("%02d:%02d", int(inDay / 60), int(inDay % 60));
}

std::string GramsPerLitre(int64_t mgPerLitre) {
  // The sign is kept apart because -50 / 1000 is 0 and would lose it; this way -50 becomes
  // "-0.05".
  const char* sign = mgPerLitre < 0 ? "-" : "";
  const int64_t magnitude = mgPerLitre < 0 ? -mgPerLitre : mgPerLitre;
  // Three decimals at first, then trailing zeros go, but one digit always stays after the point:
  // 1000 is "1.000", then "1.0".
  std::string text = Format("%s%" PRId64 ".%03d", sign, magnitude / 1000, int(magnitude % 1000));
  while (text.back() == '0' && text[text.size() - 2] != '.') text.pop_back();
  return text;
}

// JsonText puts this sentence between quotes without escaping, so it must hold no quote or
// backslash.
std::string NoEstimateText(const DrinkLog& log, const CurveReport& report) {
  switch (report.estimate) {
    case Estimate::kMade:
      return "";
    case Estimate::kNoWeight:
      return Format("No estimate can be made for a weight of %d kg.", int(log.weightKg));
    case Estimate::kNegativeGrams:
      return "No estimate can be made for a drink of negative grams.";
  }
  return "";
}

std::string SummaryText(const DrinkLog& log, const CurveReport& report) {
  // Clamped so that a count outside the array can't lead to a read past it; drinks[0] is read only
  // once the count is known not to be 0.
  const int32_t count = std::clamp<int32_t>(log.drinkCount, 0, kMaxDrinks);
  if (count == 0) return "No drinks logged.\n";
  const std::string limit = LimitText(report);
  std::string text = Format("A %s of %d kg, %d drink%s from ", log.sex == 1 ? "man" : "woman",
                            int(log.weightKg), int(count), count == 1 ? "" : "s") +
                     When(report, log.drinks[0].timeMinutes) + ".\n";
  const std::string caution =
      "This is an estimate from a model, not a measurement: it never shows that anyone is fit "
      "to drive.\n";
  if (report.estimate != Estimate::kMade) return text + NoEstimateText(log, report) + "\n" + caution;

  const CurveSeries& body = report.body;
  if (body.peak > 0) {
    text += "Peak: " + GramsPerLitre(body.peak) + " g/L at " + StepTime(report, body.peakStep) +
            ".\n";
  } else {
    text += "No alcohol in the blood at any time.\n";
  }
  // The screen's chart draws the first hundred steps of the chart's model.
  int32_t shownPeak = 0, shownPeakStep = -1;
  for (int32_t k = 0; k < kCurveSteps; ++k) {
    // Strictly greater, so of equal peaks the earliest step is kept.
    if (report.chart.samples[size_t(k)] > shownPeak) {
      shownPeak = report.chart.samples[size_t(k)];
      shownPeakStep = k;
    }
  }
  // Said only when the screen would show another height or time than the peak line above.
  if (shownPeak > 0 && (shownPeak != body.peak || shownPeakStep != body.peakStep)) {
    text += "The chart on the screen peaks at " + GramsPerLitre(shownPeak) + " g/L at " +
            StepTime(report, shownPeakStep) + ".\n";
  }
  const int32_t last = report.Steps();
  if (body.above.empty()) text += "Never above " + limit + ".\n";
  for (const ReportInterval& bout : body.above) {
    text += "Above " + limit + " from " + StepTime(report, bout.first);
    // A bout cut at the bound ends there without having dropped, so it gets no end time, and the
    // "Under" line below is left out too.
    text += bout.end < last ? " to " + StepTime(report, bout.end) + ".\n"
                            : ", still above when " + Bound(report) + ".\n";
  }
  if (!body.above.empty() && body.underStep < last) {
    text += "Under " + limit + " from " + StepTime(report, body.underStep) + ".\n";
  }
  if (body.complete) {
    // With no peak, the line about no alcohol has already said this.
    if (body.peak > 0) text += "At zero from " + StepTime(report, body.zeroStep) + ".\n";
  } else {
    text += "Still not at zero when " + Bound(report) + ".\n";
  }
  const std::vector<std::string> earlier = ChartEarlier(report);
  if (!earlier.empty()) {
    text += "The chart's model, in which each drink fades on its own, is " + earlier[0];
    if (earlier.size() > 1) text += " and " + earlier[1];
    text += ".\n";
  }
  return text + caution;
}

std::string ReportLine(const CurveReport& report) {
  // No steps with an estimate made means an empty log. A refused estimate goes on to the switch
  // for its reason.
  if (report.Steps() == 0 && report.estimate == Estimate::kMade) return "No drinks logged.";
  switch (report.estimate) {
    case Estimate::kMade:
      break;
    case Estimate::kNoWeight:
      // Only the report is at hand here, not the log, so the weight itself can't be named as
      // NoEstimateText does.
      return "No estimate can be made for a weight of 0 kg or less.";
    case Estimate::kNegativeGrams:
      return "No estimate can be made for a drink of negative grams.";
  }
  const CurveSeries& body = report.body;
  if (body.peak <= 0 && body.complete) return "No alcohol in the blood at any time.";
  const std::string limit = LimitText(report);
  const int32_t last = report.Steps();
  std::string line;
  // Still above the limit at the bound means not at zero either, so one clause covers both times.
  if (body.underStep >= last) {
    line = "Still above " + limit + " when " + Bound(report) + ".";
  } else {
    line = body.above.empty()
               ? "Never above " + limit + "; "
               : "Under " + limit + " from " + StepTime(report, body.underStep) + ", ";
    line += body.complete ? "at zero from " + StepTime(report, body.zeroStep) + "."
                          : "still not at zero when " + Bound(report) + ".";
  }
  if (!ChartEarlier(report).empty()) {
    line += " The chart lets each drink fade on its own.";
  }
  return line;
}

std::string CsvText(const CurveReport& report) {
  std::string text = "clock,minutes,chart_mg_per_l,mg_per_l,above\n";
  // One row per body sample, with the chart's read at the same index, so chart.samples must be at
  // least as long. The clock repeats after 288 rows; the minutes column tells the days apart.
  for (size_t k = 0; k < report.body.samples.size(); ++k) {
    text += ClockOf(report.MinutesOf(int32_t(k))) +
            Format(",%d,%d,%d,%d\n", int(5 * k), int(report.chart.samples[k]),
                   int(report.body.samples[k]), Above(report, k) ? 1 : 0);
  }
  return text;
}

std::string JsonText(const DrinkLog& log, const CurveReport& report) {
  const int32_t count = std::clamp<int32_t>(log.drinkCount, 0, kMaxDrinks);
  std::string text = "{\n";
  text += Format("  \"person\": {\"sex\": \"%s\", \"weight_kg\": %d},\n",
                 log.sex == 1 ? "man" : "woman", int(log.weightKg));
  text += Format("  \"limit_mg_per_l\": %d,\n", int(report.limit));
  text += "  \"drinks\": [";
  for (int32_t i = 0; i < count; ++i) {
    const DrinkEntry& drink = log.drinks[i];
    text +=
        Format("%s\n    {\"clock\": \"%s\", \"day\": %" PRId64
               ", \"minute_of_day\": %d, \"grams\": %d, \"with_meal\": %s}",
               i == 0 ? "" : ",", ClockOf(drink.timeMinutes).c_str(),
               DayFromFirst(report, drink.timeMinutes), int(drink.timeMinutes), int(drink.grams),
               drink.withMeal == 1 ? "true" : "false");
  }
  text += count == 0 ? "],\n" : "\n  ],\n";
  // Both early returns close the object with a null summary and empty steps, so a reader finds the
  // same keys; no_estimate appears only here.
  if (report.estimate != Estimate::kMade) {
    return text + "  \"no_estimate\": \"" + NoEstimateText(log, report) +
           "\",\n  \"summary\": null,\n  \"steps\": []\n}\n";
  }
  if (report.Steps() == 0) return text + "  \"summary\": null,\n  \"steps\": []\n}\n";

  text += "  \"summary\": {\n";
  text += "    \"start\": " + JsonTime(report, 0) + ",\n";
  text += "    \"chart\": " + JsonSeries(report, report.chart) + ",\n";
  text += "    \"body\": " + JsonSeries(report, report.body) + "\n";
  text += "  },\n";
  text += "  \"steps\": [";
  for (size_t k = 0; k < report.body.samples.size(); ++k) {
    text += Format("%s\n    {\"clock\": \"%s\", \"minutes\": %d, \"chart_mg_per_l\": %d, "
                   "\"mg_per_l\": %d, \"above\": %s}",
                   k == 0 ? "" : ",", ClockOf(report.MinutesOf(int32_t(k))).c_str(), int(5 * k),
                   int(report.chart.samples[k]), int(report.body.samples[k]),
                   Above(report, k) ? "true" : "false");
  }
  text += "\n  ]\n}\n";
  return text;
}
