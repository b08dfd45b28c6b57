// The report in words and numbers. Times are clock times of the day they
// fall on, counted from the day of the first drink.
#include "ReportFormat.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>

namespace {

constexpr int64_t kMinutesPerDay = 1440;

__attribute__((format(printf, 1, 2))) std::string Format(const char* format, ...) {
  char text[256];
  va_list values;
  va_start(values, format);
  std::vsnprintf(text, sizeof text, format, values);
  va_end(values);
  return text;
}

// " the next day" and the like; nothing for the first day.
std::string DayWords(int64_t day) {
  if (day == 0) return "";
  if (day == 1) return " the next day";
  if (day == -1) return " the day before";
  if (day > 1) return Format(" %" PRId64 " days later", day);
  return Format(" %" PRId64 " days before", -day);
}

std::string When(int64_t minutes) {
  return ClockOf(minutes) + DayWords(DayOf(minutes));
}

std::string StepTime(const CurveReport& report, int32_t step) {
  return When(report.MinutesOf(step));
}

// {"clock": "03:10", "day": 1, "minutes": 430}, minutes since step 0.
std::string JsonTime(const CurveReport& report, int32_t step) {
  const int64_t minutes = report.MinutesOf(step);
  return Format("{\"clock\": \"%s\", \"day\": %" PRId64 ", \"minutes\": %" PRId64 "}",
                ClockOf(minutes).c_str(), DayOf(minutes), 5 * int64_t(step));
}

bool Above(const CurveReport& report, size_t step) {
  return report.samples[step] > report.limit;
}

}  // namespace

int64_t DayOf(int64_t minutes) {
  return minutes >= 0 ? minutes / kMinutesPerDay
                      : -((-minutes + kMinutesPerDay - 1) / kMinutesPerDay);
}

std::string ClockOf(int64_t minutes) {
  const int64_t inDay = minutes - DayOf(minutes) * kMinutesPerDay;
  return Format("%02d:%02d", int(inDay / 60), int(inDay % 60));
}

std::string GramsPerLitre(int64_t mgPerLitre) {
  const char* sign = mgPerLitre < 0 ? "-" : "";
  const int64_t magnitude = mgPerLitre < 0 ? -mgPerLitre : mgPerLitre;
  std::string text = Format("%s%" PRId64 ".%03d", sign, magnitude / 1000, int(magnitude % 1000));
  while (text.back() == '0' && text[text.size() - 2] != '.') text.pop_back();
  return text;
}

std::string SummaryText(const DrinkLogView& log, const CurveReport& report) {
  const int32_t count = std::clamp<int32_t>(log.drinkCount, 0, kMaxDrinks);
  if (count == 0 || report.samples.empty()) return "No drinks logged.\n";
  const std::string limit = GramsPerLitre(log.limit) + " g/L";
  std::string text = Format("A %s of %d kg, %d drink%s from ", log.sex == 1 ? "man" : "woman",
                            int(log.weightKg), int(count), count == 1 ? "" : "s") +
                     When(log.drinks[0].timeMinutes) + ".\n";
  if (report.peak > 0) {
    text += "Peak: " + GramsPerLitre(report.peak) + " g/L at " + StepTime(report, report.peakStep) +
            ".\n";
  } else {
    text += "No alcohol in the blood at any time.\n";
  }
  const int32_t last = int32_t(report.samples.size());
  if (report.above.empty()) text += "Never above " + limit + ".\n";
  for (const ReportInterval& bout : report.above) {
    text += "Above " + limit + " from " + StepTime(report, bout.first) + " to " +
            StepTime(report, bout.end) + ".\n";
  }
  if (!report.above.empty() && report.underStep < last) {
    text += "Under " + limit + " from " + StepTime(report, report.underStep) + ".\n";
  }
  if (report.complete) {
    if (report.peak > 0) text += "At zero from " + StepTime(report, report.zeroStep) + ".\n";
  } else {
    text += "Still not at zero when the report stops, at " + StepTime(report, last) + ".\n";
  }
  text +=
      "This is an estimate from a model, not a measurement: it never shows that anyone is fit "
      "to drive.\n";
  return text;
}

std::string ReportLine(const CurveReport& report) {
  if (report.samples.empty()) return "No drinks logged.";
  if (report.peak <= 0 && report.complete) return "No alcohol in the blood at any time.";
  const std::string limit = GramsPerLitre(report.limit) + " g/L";
  const int32_t last = int32_t(report.samples.size());
  if (report.underStep >= last) {
    return "Still above " + limit + " when the report stops, at " + StepTime(report, last) + ".";
  }
  std::string line = report.above.empty()
                         ? "Never above " + limit + "; "
                         : "Under " + limit + " from " + StepTime(report, report.underStep) + ", ";
  if (!report.complete) {
    return line + "still not at zero when the report stops, at " + StepTime(report, last) + ".";
  }
  return line + "at zero from " + StepTime(report, report.zeroStep) + ".";
}

std::string CsvText(const CurveReport& report) {
  std::string text = "clock,minutes,mg_per_l,above\n";
  for (size_t k = 0; k < report.samples.size(); ++k) {
    text += ClockOf(report.MinutesOf(int32_t(k))) +
            Format(",%d,%d,%d\n", int(5 * k), int(report.samples[k]), Above(report, k) ? 1 : 0);
  }
  return text;
}

std::string JsonText(const DrinkLogView& log, const CurveReport& report) {
  const int32_t count = std::clamp<int32_t>(log.drinkCount, 0, kMaxDrinks);
  std::string text = "{\n";
  text += Format("  \"person\": {\"sex\": \"%s\", \"weight_kg\": %d},\n",
                 log.sex == 1 ? "man" : "woman", int(log.weightKg));
  text += Format("  \"limit_mg_per_l\": %d,\n", int(log.limit));
  text += "  \"drinks\": [";
  for (int32_t i = 0; i < count; ++i) {
    const DrinkEntry& drink = log.drinks[i];
    text +=
        Format("%s\n    {\"clock\": \"%s\", \"day\": %" PRId64
               ", \"minute_of_day\": %d, \"grams\": %d, \"with_meal\": %s}",
               i == 0 ? "" : ",", ClockOf(drink.timeMinutes).c_str(), DayOf(drink.timeMinutes),
               int(drink.timeMinutes), int(drink.grams), drink.withMeal == 1 ? "true" : "false");
  }
  text += count == 0 ? "],\n" : "\n  ],\n";
  if (report.samples.empty()) return text + "  \"summary\": null,\n  \"steps\": []\n}\n";

  const int32_t last = int32_t(report.samples.size());
  text += "  \"summary\": {\n";
  text += "    \"start\": " + JsonTime(report, 0) + ",\n";
  text += Format("    \"peak_mg_per_l\": %d,\n", int(report.peak));
  text +=
      "    \"peak\": " + (report.peakStep < 0 ? "null" : JsonTime(report, report.peakStep)) + ",\n";
  text += "    \"above\": [";
  for (size_t i = 0; i < report.above.size(); ++i) {
    text += (i == 0 ? "\n" : ",\n");
    text += "      {\"from\": " + JsonTime(report, report.above[i].first) +
            ", \"to\": " + JsonTime(report, report.above[i].end) + "}";
  }
  text += report.above.empty() ? "],\n" : "\n    ],\n";
  text += "    \"last_above\": " +
          (report.lastAboveStep < 0 ? "null" : JsonTime(report, report.lastAboveStep)) + ",\n";
  text += "    \"under_from\": " +
          (report.underStep < last ? JsonTime(report, report.underStep) : "null") + ",\n";
  text += "    \"zero_from\": " + (report.complete ? JsonTime(report, report.zeroStep) : "null") +
          ",\n";
  text += Format("    \"complete\": %s\n", report.complete ? "true" : "false");
  text += "  },\n";
  text += "  \"steps\": [";
  for (size_t k = 0; k < report.samples.size(); ++k) {
    text += Format("%s\n    {\"clock\": \"%s\", \"minutes\": %d, \"mg_per_l\": %d, \"above\": %s}",
                   k == 0 ? "" : ",", ClockOf(report.MinutesOf(int32_t(k))).c_str(), int(5 * k),
                   int(report.samples[k]), Above(report, k) ? "true" : "false");
  }
  text += "\n  ]\n}\n";
  return text;
}
