// The report in words and numbers, read off the answer. Times are the
// chart's: the first drink's own minute plus five minutes a step, as clock
// times with the day they fall on counted from the first drink's day.
#include "ReportFormat.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {

constexpr int64_t kMinutesPerDay = 1440;
// Twelve five-minute steps make an hour, so 288 steps make a day. The division drops any part of a
// day left over.
constexpr int kBoundDays = kMaxReportSteps / (24 * 12);

// The buffer holds 255 characters and its end mark, and vsnprintf cuts anything longer without a
// sign. Longer texts are therefore joined from several calls. The attribute lets the compiler
// check arguments against the format, which is why callers cast to int or use PRId64.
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
  // The leading space lets the words follow a clock directly, and the first drink's own day adds
  // nothing at all.
  if (day == 0) return "";
  if (day == 1) return " the next day";
  if (day == -1) return " the day before";
  if (day > 1) return Format(" %" PRId64 " days later", day);
  return Format(" %" PRId64 " days before", -day);
}

// The day of a minute, counted from the first drink's day.
int64_t DayFromFirst(const CurveReport& report, int64_t minutes) {
  // Calendar days are subtracted, not spans of 24 hours: with a first drink at minute 1430
  // (23:50), minute 1445 (00:05) is day 1 although it is 15 minutes later.
  return DayOf(minutes) - DayOf(report.originMinutes);
}

std::string When(const CurveReport& report, int64_t minutes) {
  return ClockOf(minutes) + DayWords(DayFromFirst(report, minutes));
}

// The step may be Steps() itself, one past the last sample, as Bound asks for; no sample is read
// here.
std::string StepTime(const CurveReport& report, int32_t step) {
  return When(report, report.MinutesOf(step));
}

std::string LimitText(const CurveReport& report) {
  return GramsPerLitre(report.limit) + " g/L";
}

// {"clock": "03:10", "day": 1, "minutes": 430}, minutes since step 0.
std::string JsonTime(const CurveReport& report, int32_t step) {
  const int64_t minutes = report.MinutesOf(step);
  // The day comes from the calendar but the minutes from the step: with a first drink at 20:00,
  // step 86 is 430 minutes on, minute 1630, which is 03:10 on day 1.
  return Format("{\"clock\": \"%s\", \"day\": %" PRId64 ", \"minutes\": %" PRId64 "}",
                ClockOf(minutes).c_str(), DayFromFirst(report, minutes), 5 * int64_t(step));
}

// CSV rows and JSON steps both take their flag from here, so the two forms agree on a sample that
// is exactly at the limit.
bool Above(const CurveReport& report, size_t step) {
  return AtOrAbove(report.answer.samples[step], report.limit);
}

// A limit of 0 is about any alcohol at all: its "under" is its "at zero".
bool AnyAlcohol(const CurveReport& report) { return report.limit <= 0; }

// The bound, when a series is cut there.
std::string Bound(const CurveReport& report) {
  return "the report stops at " + StepTime(report, report.Steps()) +
         Format(", the end of the %d days it covers", kBoundDays);
}

// A series' "under" and "at zero", in words, each only where it is earlier
// than the answer's.
std::vector<std::string> EarlierThanTheAnswer(const CurveReport& report,
                                              const CurveSeries& series) {
  std::vector<std::string> times;
  const CurveSeries& answer = report.answer;
  const int32_t last = report.Steps();
  // Without a bout above the limit the answer has no "under" time to be earlier than. An underStep
  // that reaches the last step means the series did not get under before the bound, so there is no
  // time to name.
  if (!AnyAlcohol(report) && !answer.above.empty() && series.underStep < answer.underStep &&
      series.underStep < last) {
    // A series that stayed below the limit throughout has no moment of falling under it, so it is
    // said to be never above.
    times.push_back(series.above.empty() ? "never above " + LimitText(report)
                                         : "under " + LimitText(report) + " from " +
                                               StepTime(report, series.underStep));
  }
  // A series that never rose has no return to zero worth naming. If the answer is cut at the
  // bound, a series that did reach zero is earlier whatever its step.
  if (series.complete && series.peak > 0 &&
      (!answer.complete || series.zeroStep < answer.zeroStep)) {
    times.push_back("at zero from " + StepTime(report, series.zeroStep));
  }
  return times;
}

// The list must not be empty, since times[0] is read either way; callers test that first.
// EarlierThanTheAnswer adds two entries at most, so nothing is dropped.
std::string JoinedTimes(const std::vector<std::string>& times) {
  return times.size() > 1 ? times[0] + " and " + times[1] : times[0];
}

// The answer's times that the standard estimate gives, later than the
// program's own model: "when it is under 0.5 g/L and at zero", or empty.
std::string StandardDecides(const CurveReport& report) {
  const CurveSeries &standard = report.standard, &body = report.body, &answer = report.answer;
  // The standard estimate decides a time when its step equals the answer's and the body's is
  // strictly earlier: 60, 60 and 54 count, 60, 60 and 60 do not. The chart is not asked, so a tie
  // between it and the standard still names the standard.
  const bool under = !AnyAlcohol(report) && !answer.above.empty() &&
                     standard.underStep == answer.underStep && body.underStep < answer.underStep;
  const bool zero = answer.complete && standard.zeroStep == answer.zeroStep &&
                    body.zeroStep < answer.zeroStep;
  if (!under && !zero) return "";
  return std::string("when it is ") + (under ? "under " + LimitText(report) : "") +
         (under && zero ? " and " : "") + (zero ? "at zero" : "");
}

// "00:30 is taken as after midnight", for the drinks counted the next day.
std::string NextDayText(const CurveReport& report) {
  std::string clocks;
  for (size_t i = 0; i < report.nextDayMinutes.size(); ++i) {
    // The last clock is joined with "and", those before it with commas: "00:30, 01:00 and 01:30
    // are taken as after midnight". Callers check that there is at least one.
    if (i > 0) clocks += i + 1 == report.nextDayMinutes.size() ? " and " : ", ";
    clocks += ClockOf(report.nextDayMinutes[i]);
  }
  return clocks + (report.nextDayMinutes.size() == 1 ? " is" : " are") +
         " taken as after midnight";
}

// {"peak_mg_per_l": ..., "peak": ...} of the steps the screen's chart draws.
std::string JsonScreen(const CurveReport& report, int32_t peak, int32_t peakStep) {
  return Format("{\"steps\": %d, \"peak_mg_per_l\": %d, \"peak\": ", int(kCurveSteps), int(peak)) +
         (peakStep < 0 ? "null" : JsonTime(report, peakStep)) + "}";
}

// The peak of the chart's first hundred steps, the ones the screen draws.
void ScreenPeak(const CurveReport& report, int32_t* peak, int32_t* peakStep) {
  *peak = 0;
  *peakStep = -1;
  // Strictly greater keeps the earliest step of a flat peak. A chart with no sample above 0 leaves
  // the step at -1, which JsonScreen writes as null.
  for (int32_t k = 0; k < std::min(kCurveSteps, report.Steps()); ++k) {
    if (report.chart.samples[size_t(k)] > *peak) {
      *peak = report.chart.samples[size_t(k)];
      *peakStep = k;
    }
  }
}

// The fields are indented for their place inside "summary", and the closing brace comes without a
// comma or line break, which the caller adds.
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
  // With no bouts the bracket closes on the same line, giving "[]"; otherwise it goes on a line of
  // its own after the last bout.
  text += series.above.empty() ? "],\n" : "\n      ],\n";
  text += "      \"last_above\": " +
          (series.lastAboveStep < 0 ? "null" : JsonTime(report, series.lastAboveStep)) + ",\n";
  // Null says that the series was not under the limit before the report's last step; the time of
  // the bound is not given as if it were an answer.
  text += "      \"under_from\": " +
          (series.underStep < last ? JsonTime(report, series.underStep) : "null") + ",\n";
  text += "      \"zero_from\": " + (series.complete ? JsonTime(report, series.zeroStep) : "null") +
          ",\n";
  text += Format("      \"complete\": %s\n", series.complete ? "true" : "false");
  return text + "    }";
}

}  // namespace

int64_t DayOf(int64_t minutes) {
  // Division in C++ rounds toward zero, which would put minute -1 on day 0. The negative branch
  // rounds down instead: -1 and -1440 both give -1, and -1441 gives -2.
  return minutes >= 0 ? minutes / kMinutesPerDay
                      : -((-minutes + kMinutesPerDay - 1) / kMinutesPerDay);
}

std::string ClockOf(int64_t minutes) {
  // As DayOf rounds down, the remainder is 0 to 1439 for negative minutes too: -30 is on day -1,
  // leaving 1410, or 23:30.
  const int64_t inDay = minutes - DayOf(minutes) * kMinutesPerDay;
  return Format("%02d:%02d", int(inDay / 60), int(inDay % 60));
}

std::string GramsPerLitre(int64_t mgPerLitre) {
  // The sign is kept apart because -500 / 1000 is 0 and would lose it; this way -500 becomes
  // "-0.5".
  const char* sign = mgPerLitre < 0 ? "-" : "";
  const int64_t magnitude = mgPerLitre < 0 ? -mgPerLitre : mgPerLitre;
  // Three padded digits keep the places right: 50 is first "0.050", then "0.05". Trimming stops at
  // one decimal, so 1000 gives "1.0" and 0 gives "0.0".
  std::string text = Format("%s%" PRId64 ".%03d", sign, magnitude / 1000, int(magnitude % 1000));
  while (text.back() == '0' && text[text.size() - 2] != '.') text.pop_back();
  return text;
}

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
  // The count is held to the range of the list before any drink is read, and drinks[0] is touched
  // only after an empty log has returned.
  const int32_t count = std::clamp<int32_t>(log.drinkCount, 0, kMaxDrinks);
  if (count == 0) return "No drinks logged.\n";
  const std::string limit = LimitText(report);
  std::string text = Format("A %s of %d kg, %d drink%s from ", log.sex == 1 ? "man" : "woman",
                            int(log.weightKg), int(count), count == 1 ? "" : "s") +
                     When(report, log.drinks[0].timeMinutes) + ".\n";
  // Kept apart so that both ways out below end with it, the one without an estimate and the full
  // summary.
  const std::string caution =
      "This is an estimate from a model, not a measurement: it never shows that anyone is fit "
      "to drive.\n";
  if (report.estimate != Estimate::kMade) return text + NoEstimateText(log, report) + "\n" + caution;

  const CurveSeries& answer = report.answer;
  if (answer.peak > 0) {
    text += "Peak: " + GramsPerLitre(answer.peak) + " g/L at " + StepTime(report, answer.peakStep) +
            ".\n";
  } else {
    text += "No alcohol in the blood at any time.\n";
  }
  if (!report.nextDayMinutes.empty()) {
    text += NextDayText(report) + ", the next day; the chart draws " +
            (report.nextDayMinutes.size() == 1 ? "it" : "them") + " before the first drink.\n";
  }
  int32_t shownPeak = 0, shownPeakStep = -1;
  ScreenPeak(report, &shownPeak, &shownPeakStep);
  // The screen's peak is worth a sentence only if its height or its step differs from the
  // answer's, for instance when the answer peaks after the steps the screen draws.
  if (shownPeak > 0 && (shownPeak != answer.peak || shownPeakStep != answer.peakStep)) {
    text += "The chart on the screen peaks at " + GramsPerLitre(shownPeak) + " g/L at " +
            StepTime(report, shownPeakStep) + ".\n";
  }
  const int32_t last = report.Steps();
  if (answer.above.empty() && !AnyAlcohol(report)) text += "Never above " + limit + ".\n";
  for (const ReportInterval& bout : answer.above) {
    text += (AnyAlcohol(report) ? "Any alcohol: from " : "Above " + limit + " from ") +
            StepTime(report, bout.first);
    // A bout that reaches the last step has no known end, so the sentence names the bound instead
    // of a time to which it lasted.
    text += bout.end < last ? " to " + StepTime(report, bout.end) + ".\n"
                            : ", still " + std::string(AnyAlcohol(report) ? "there" : "above") +
                                  " when " + Bound(report) + ".\n";
  }
  // With a limit of 0 this would say the same as "At zero from" below, and without a bout "Never
  // above" has already said it.
  if (!AnyAlcohol(report) && !answer.above.empty() && answer.underStep < last) {
    text += "Under " + limit + " from " + StepTime(report, answer.underStep) + ".\n";
  }
  if (answer.complete) {
    // When the peak is 0, the line about no alcohol in the blood has already covered this.
    if (answer.peak > 0) text += "At zero from " + StepTime(report, answer.zeroStep) + ".\n";
  } else {
    text += "Still not at zero when " + Bound(report) + ".\n";
  }
  const std::vector<std::string> bodyEarlier = EarlierThanTheAnswer(report, report.body);
  if (!bodyEarlier.empty()) {
    const std::string decided = StandardDecides(report);
    // An empty result means that the standard estimate does not account for a later time than the
    // body's, so the lateness is put down to the chart.
    text += decided.empty()
                ? "The chart as it is drawn decides here; this program's own model is "
                : "The standard estimate other calculators give decides " + decided +
                      "; this program's own model is ";
    text += JoinedTimes(bodyEarlier) + ".\n";
  }
  const std::vector<std::string> chartEarlier = EarlierThanTheAnswer(report, report.chart);
  if (!chartEarlier.empty()) {
    text += "The chart's model, in which each drink fades on its own, is " +
            JoinedTimes(chartEarlier) + ".\n";
  }
  return text + caution;
}

std::string ReportLine(const CurveReport& report) {
  // No steps together with a made estimate means an empty log. A report without an estimate goes
  // on to the switch, so that its reason is given instead.
  if (report.Steps() == 0 && report.estimate == Estimate::kMade) return "No drinks logged.";
  switch (report.estimate) {
    case Estimate::kMade:
      break;
    case Estimate::kNoWeight:
      // The log is not passed in here, so the weight itself cannot be named as NoEstimateText
      // does.
      return "No estimate can be made for a weight of 0 kg or less.";
    case Estimate::kNegativeGrams:
      return "No estimate can be made for a drink of negative grams.";
  }
  const CurveSeries& answer = report.answer;
  // This must come before the limit is looked at, or a log of drinks without alcohol would read
  // "Never above 0.5 g/L; at zero from" some time.
  if (answer.peak <= 0 && answer.complete) return "No alcohol in the blood at any time.";
  const std::string limit = LimitText(report);
  const int32_t last = report.Steps();
  const std::string zero = answer.complete
                               ? "at zero from " + StepTime(report, answer.zeroStep) + "."
                               : "still not at zero when " + Bound(report) + ".";
  std::string line;
  if (AnyAlcohol(report)) {
    line = "Any alcohol: " + zero;
  } else if (answer.underStep >= last) {
    // The zero time is left out: an answer still above a limit greater than 0 at the bound is not
    // at zero there either.
    line = "Still above " + limit + " when " + Bound(report) + ".";
  } else {
    line = answer.above.empty()
               ? "Never above " + limit + "; "
               : "Under " + limit + " from " + StepTime(report, answer.underStep) + ", ";
    line += zero;
  }
  // One note at most, so that the line keeps to the three lines the page
  // gives it; the summary has them all.
  if (report.nextDayMinutes.size() == 1) {
    // The notes go by precedence: drinks moved past midnight, then the standard estimate, then the
    // chart. A single moved drink is named by its clock; several share one sentence of fixed
    // length, however many there are.
    line += " " + NextDayText(report) + ".";
  } else if (!report.nextDayMinutes.empty()) {
    line += " Drinks before " + ClockOf(report.originMinutes) + " are taken as after midnight.";
  } else if (!StandardDecides(report).empty()) {
    line += " Other calculators' standard estimate decides.";
  } else if (!EarlierThanTheAnswer(report, report.chart).empty()) {
    line += " The chart lets each drink fade on its own.";
  }
  return line;
}

std::string CsvText(const CurveReport& report) {
  // The columns must keep the order of the values in the rows below; plain mg_per_l is the body
  // series. A report without steps gives this heading alone.
  std::string text =
      "clock,minutes,chart_mg_per_l,mg_per_l,standard_mg_per_l,answer_mg_per_l,above\n";
  // One index reads all four series, so each must hold at least as many samples as the answer.
  for (size_t k = 0; k < report.answer.samples.size(); ++k) {
    text += ClockOf(report.MinutesOf(int32_t(k))) +
            Format(",%d,%d,%d,%d,%d,%d\n", int(5 * k), int(report.chart.samples[k]),
                   int(report.body.samples[k]), int(report.standard.samples[k]),
                   int(report.answer.samples[k]), Above(report, k) ? 1 : 0);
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
    // Clock, day and minute_of_day show the drink as stored, while next_day tells how it is
    // counted. After a first drink at 20:00, one stored at minute 30 has day 0 and next_day true.
    text +=
        Format("%s\n    {\"clock\": \"%s\", \"day\": %" PRId64
               ", \"minute_of_day\": %d, \"grams\": %d, \"with_meal\": %s, "
               "\"next_day\": %s}",
               i == 0 ? "" : ",", ClockOf(drink.timeMinutes).c_str(),
               DayFromFirst(report, drink.timeMinutes), int(drink.timeMinutes), int(drink.grams),
               drink.withMeal == 1 ? "true" : "false", CountsNextDay(log, i) ? "true" : "false");
  }
  text += count == 0 ? "],\n" : "\n  ],\n";
  if (report.estimate != Estimate::kMade) {
    // The sentence goes between the quotes without escaping, so NoEstimateText must not return
    // quotes, backslashes or line breaks. The drinks are still listed, and "summary" and "steps"
    // stay present for readers that expect them.
    return text + "  \"no_estimate\": \"" + NoEstimateText(log, report) +
           "\",\n  \"summary\": null,\n  \"steps\": []\n}\n";
  }
  // An empty log has the same null summary and empty steps, but no "no_estimate" reason, which
  // tells the two cases apart.
  if (report.Steps() == 0) return text + "  \"summary\": null,\n  \"steps\": []\n}\n";

  text += "  \"summary\": {\n";
  text += "    \"start\": " + JsonTime(report, 0) + ",\n";
  int32_t shownPeak = 0, shownPeakStep = -1;
  ScreenPeak(report, &shownPeak, &shownPeakStep);
  text += "    \"screen\": " + JsonScreen(report, shownPeak, shownPeakStep) + ",\n";
  text += "    \"chart\": " + JsonSeries(report, report.chart) + ",\n";
  text += "    \"body\": " + JsonSeries(report, report.body) + ",\n";
  text += "    \"standard\": " + JsonSeries(report, report.standard) + ",\n";
  text += "    \"answer\": " + JsonSeries(report, report.answer) + "\n";
  text += "  },\n";
  text += "  \"steps\": [";
  for (size_t k = 0; k < report.answer.samples.size(); ++k) {
    // The comma is written before each step but the first, so none is left after the last one,
    // which JSON does not allow.
    text += Format("%s\n    {\"clock\": \"%s\", \"minutes\": %d, \"chart_mg_per_l\": %d, "
                   "\"mg_per_l\": %d, \"standard_mg_per_l\": %d, \"answer_mg_per_l\": %d, "
                   "\"above\": %s}",
                   k == 0 ? "" : ",", ClockOf(report.MinutesOf(int32_t(k))).c_str(), int(5 * k),
                   int(report.chart.samples[k]), int(report.body.samples[k]),
                   int(report.standard.samples[k]), int(report.answer.samples[k]),
                   Above(report, k) ? "true" : "false");
  }
  text += "\n  ]\n}\n";
  return text;
}
