// The report's words, rows and JSON for evenings worked out by hand, and
// the JSON's steps against the chart's own samples.
#include <windows.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ReportFormat.h"
#include "estimator/Report.h"
#include "estimator/TipsographApp.h"
#include "support/temp_config.h"
#include "support/app_fixture.h"

namespace {

using nlohmann::json;

DrinkLogView Log(int32_t sex, int32_t weightKg, const std::vector<DrinkEntry>& drinks) {
  return testsupport::LogOf(sex, weightKg, drinks);
}

const DrinkLogView kDefaultDrink = Log(1, 70, {{735, 20, 1}});
const DrinkLogView kThreeFromEight = Log(0, 60, {{1200, 30, 0}, {1230, 30, 0}, {1260, 30, 0}});
const DrinkLogView kTwoBouts = Log(1, 70, {{720, 40, 0}, {1200, 40, 0}});
const DrinkLogView kBeforeTheFirst = Log(1, 70, {{735, 20, 1}, {720, 20, 1}});
const DrinkLogView kOverMidnight = Log(1, 70, {{1410, 20, 1}, {30, 20, 1}});

constexpr char kCaution[] =
    "This is an estimate from a model, not a measurement: it never shows that anyone is fit to "
    "drive.\n";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(ReportFormatTest, ClockDayAndGramsPerLitre) {
  struct Time {
    int64_t minutes;
    const char* clock;
    int64_t day;
  };
  for (const Time& t :
       {Time{0, "00:00", 0}, Time{735, "12:15", 0}, Time{1439, "23:59", 0}, Time{1440, "00:00", 1},
        Time{1450, "00:10", 1}, Time{2880, "00:00", 2}, Time{-5, "23:55", -1},
        Time{-1440, "00:00", -1}, Time{-1441, "23:59", -2}}) {
    EXPECT_EQ(ClockOf(t.minutes), t.clock) << t.minutes;
    EXPECT_EQ(DayOf(t.minutes), t.day) << t.minutes;
  }
  EXPECT_EQ(GramsPerLitre(300), "0.3");
  EXPECT_EQ(GramsPerLitre(500), "0.5");
  EXPECT_EQ(GramsPerLitre(2119), "2.119");
  EXPECT_EQ(GramsPerLitre(1050), "1.05");
  EXPECT_EQ(GramsPerLitre(1000), "1.0");
  EXPECT_EQ(GramsPerLitre(8), "0.008");
  EXPECT_EQ(GramsPerLitre(0), "0.0");
}

TEST(ReportFormatTest, Summaries) {
  struct Case {
    const char* what;
    DrinkLogView log;
    std::string text;
  };
  const Case cases[] = {
      {"the default drink", kDefaultDrink,
       "A man of 70 kg, 1 drink from 12:15.\n"
       "Peak: 0.3 g/L at 13:45.\n"
       "Never above 0.5 g/L.\n"
       "At zero from 16:45.\n" +
           std::string(kCaution)},
      {"three drinks from eight", kThreeFromEight,
       "A woman of 60 kg, 3 drinks from 20:00.\n"
       "Peak: 2.119 g/L at 21:45.\n"
       "Above 0.5 g/L from 20:30 to 03:10 the next day.\n"
       "Under 0.5 g/L from 03:10 the next day.\n"
       "At zero from 05:15 the next day.\n" +
           std::string(kCaution)},
      {"two bouts", kTwoBouts,
       "A man of 70 kg, 2 drinks from 12:00.\n"
       "Peak: 0.761 g/L at 12:45.\n"
       "Above 0.5 g/L from 12:30 to 15:25.\n"
       "Above 0.5 g/L from 20:30 to 23:25.\n"
       "Under 0.5 g/L from 23:25.\n"
       "At zero from 04:20 the next day.\n" +
           std::string(kCaution)},
      {"a drink before the first", kBeforeTheFirst,
       "A man of 70 kg, 2 drinks from 12:15.\n"
       "Peak: 0.575 g/L at 13:45.\n"
       "Above 0.5 g/L from 13:25 to 14:10.\n"
       "Under 0.5 g/L from 14:10.\n"
       "At zero from 16:45.\n" +
           std::string(kCaution)},
      {"over midnight", kOverMidnight,
       "A man of 70 kg, 2 drinks from 23:30.\n"
       "Peak: 0.3 g/L at 01:00 the next day.\n"
       "Never above 0.5 g/L.\n"
       "At zero from 04:00 the next day.\n" +
           std::string(kCaution)},
      {"no drinks", Log(1, 70, {}), "No drinks logged.\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SummaryText(c.log, ReportCurve(c.log)), c.text) << c.what;
  }
}

TEST(ReportFormatTest, ASummaryThatIsCutSaysSo) {
  const DrinkLogView log = Log(0, 1, {{720, 2000000, 0}});
  const std::vector<std::string> lines = Lines(SummaryText(log, ReportCurve(log)));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[2], "Above 0.5 g/L from 12:05 to 12:00 128 days later.");
  EXPECT_EQ(lines[3], "Still not at zero when the report stops, at 12:00 128 days later.");
}

// The web page's line: the summary's "under from" and "at zero from" in
// one sentence, with the summary's words where there are no such times.
TEST(ReportFormatTest, Lines) {
  struct Case {
    const char* what;
    DrinkLogView log;
    const char* line;
  };
  const Case cases[] = {
      {"the default drink", kDefaultDrink, "Never above 0.5 g/L; at zero from 16:45."},
      {"three drinks from eight", kThreeFromEight,
       "Under 0.5 g/L from 03:10 the next day, at zero from 05:15 the next day."},
      {"two bouts: the last time under", kTwoBouts,
       "Under 0.5 g/L from 23:25, at zero from 04:20 the next day."},
      {"a drink before the first", kBeforeTheFirst, "Under 0.5 g/L from 14:10, at zero from 16:45."},
      {"over midnight", kOverMidnight, "Never above 0.5 g/L; at zero from 04:00 the next day."},
      {"no drinks", Log(1, 70, {}), "No drinks logged."},
      {"no alcohol", Log(0, 60, {{720, 0, 1}, {780, 0, 0}}), "No alcohol in the blood at any time."},
      // 203 g for a woman of 1 kg: under the limit six steps before the
      // report's bound, still above zero at it.
      {"cut after it is under", Log(0, 1, {{720, 203, 0}}),
       "Under 0.5 g/L from 11:30 128 days later, still not at zero when the report stops, at "
       "12:00 128 days later."},
      {"cut while above", Log(0, 1, {{720, 2000000, 0}}),
       "Still above 0.5 g/L when the report stops, at 12:00 128 days later."},
      // A drink logged long after the first adds nothing inside the bound.
      {"cut before a drink", Log(1, 70, {{0, 20, 1}, {200000, 20, 1}}),
       "Never above 0.5 g/L; still not at zero when the report stops, at 00:00 128 days later."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReportLine(ReportCurve(c.log)), c.line) << c.what;
  }
}

TEST(ReportFormatTest, CsvFirstAndLastRows) {
  struct Case {
    const char* what;
    DrinkLogView log;
    size_t rows;
    const char* first;
    const char* last;
  };
  const Case cases[] = {
      // Back at zero inside the chart: the chart's hundred steps.
      {"the default drink", kDefaultDrink, 100, "12:15,0,0,0", "20:30,495,0,0"},
      {"three drinks from eight", kThreeFromEight, 112, "20:00,0,0,0", "05:15,555,0,0"},
      {"two bouts", kTwoBouts, 197, "12:00,0,0,0", "04:20,980,0,0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> lines = Lines(CsvText(ReportCurve(c.log)));
    ASSERT_EQ(lines.size(), c.rows + 1);
    EXPECT_EQ(lines[0], "clock,minutes,mg_per_l,above");
    EXPECT_EQ(lines[1], c.first);
    EXPECT_EQ(lines.back(), c.last);
  }
  const std::vector<std::string> evening = Lines(CsvText(ReportCurve(kThreeFromEight)));
  EXPECT_EQ(evening[1 + 6], "20:30,30,504,1");
  EXPECT_EQ(evening[1 + 85], "03:05,425,503,1");
  EXPECT_EQ(evening[1 + 86], "03:10,430,478,0");
  EXPECT_EQ(Lines(CsvText(ReportCurve(Log(1, 70, {})))),
            std::vector<std::string>{"clock,minutes,mg_per_l,above"});
}

TEST(ReportFormatTest, JsonSummary) {
  const json report = json::parse(JsonText(kThreeFromEight, ReportCurve(kThreeFromEight)));
  EXPECT_EQ(report["person"], json::parse(R"({"sex": "woman", "weight_kg": 60})"));
  EXPECT_EQ(report["limit_mg_per_l"], 500);
  ASSERT_EQ(report["drinks"].size(), 3u);
  EXPECT_EQ(report["drinks"][1], json::parse(R"({"clock": "20:30", "day": 0, "minute_of_day": 1230,
                                                 "grams": 30, "with_meal": false})"));
  const json& summary = report["summary"];
  EXPECT_EQ(summary["peak_mg_per_l"], 2119);
  EXPECT_EQ(summary["peak"], json::parse(R"({"clock": "21:45", "day": 0, "minutes": 105})"));
  EXPECT_EQ(summary["above"], json::parse(R"([{"from": {"clock": "20:30", "day": 0, "minutes": 30},
                                                "to": {"clock": "03:10", "day": 1, "minutes": 430}}])"));
  EXPECT_EQ(summary["last_above"], json::parse(R"({"clock": "03:05", "day": 1, "minutes": 425})"));
  EXPECT_EQ(summary["under_from"], json::parse(R"({"clock": "03:10", "day": 1, "minutes": 430})"));
  EXPECT_EQ(summary["zero_from"], json::parse(R"({"clock": "05:15", "day": 1, "minutes": 555})"));
  EXPECT_EQ(summary["complete"], true);
  EXPECT_EQ(report["steps"].size(), 112u);
  EXPECT_EQ(report["steps"][6],
            json::parse(R"({"clock": "20:30", "minutes": 30, "mg_per_l": 504, "above": true})"));

  const json never = json::parse(JsonText(kDefaultDrink, ReportCurve(kDefaultDrink)));
  EXPECT_EQ(never["summary"]["above"], json::array());
  EXPECT_EQ(never["summary"]["last_above"], nullptr);
  EXPECT_EQ(never["summary"]["under_from"]["minutes"], 0);

  const json empty = json::parse(JsonText(Log(1, 70, {}), ReportCurve(Log(1, 70, {}))));
  EXPECT_EQ(empty["drinks"], json::array());
  EXPECT_EQ(empty["summary"], nullptr);
  EXPECT_EQ(empty["steps"], json::array());
}

// The JSON's steps are the chart's samples on the chart's hundred steps.
TEST(ReportFormatTest, JsonStepsAreTheChartsSamples) {
  testsupport::TempConfigHome home;  // the application saves its log into it
  FrameConfig config{};
  config.appName = u"Tipsograph";
  config.framesPerSecond = 20;
  auto app = std::make_unique<CTipsographApp>(&config);
  for (const DrinkLogView& log :
       {kDefaultDrink, kThreeFromEight, kTwoBouts, kBeforeTheFirst, kOverMidnight}) {
    app->sex = log.sex;
    app->weightKg = log.weightKg;
    app->drinkCount = log.drinkCount;
    std::copy(log.drinks, log.drinks + kMaxDrinks, app->drinks);
    app->ComputeCurve();
    const json steps = json::parse(JsonText(log, ReportCurve(log)))["steps"];
    ASSERT_GE(steps.size(), size_t(kCurveSteps));
    for (int k = 0; k < kCurveSteps; ++k) {
      ASSERT_EQ(steps[k]["mg_per_l"], app->samples[k]) << "step " << k;
      ASSERT_EQ(steps[k]["above"], app->samples[k] > 500) << "step " << k;
    }
  }
}

}  // namespace
