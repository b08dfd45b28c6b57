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

// Checks the summary, the one-line report, the CSV and the JSON of a drink log against evenings
// worked out by hand. A log goes through ReportCurve, and the curve goes to the formatter;
// SummaryText and JsonText take the log as well, since they also name the person and the drinks.
// Time runs in five-minute steps from the first drink in the list. The body's series is one pool,
// counted in twelfths of a mg/L, that loses 100 twelfths a step however many drinks are in it,
// while the chart's series fades each drink separately. The last test holds the JSON against the
// application's own samples.
DrinkLog Log(int32_t sex, int32_t weightKg, const std::vector<DrinkEntry>& drinks) {
  return testsupport::LogOf(sex, weightKg, drinks);
}

// Entries are minute, grams and meal; sex 1 is a man, 0 a woman. A drink with a meal peaks 90
// minutes after it is taken, one without after 45. Here 300 mg/L, or 3600 twelfths, at step 18
// needs 36 steps to fade: step 54, 16:45.
const DrinkLog kDefaultDrink = Log(1, 70, {{735, 20, 1}});
// Each drink is worth 757 mg/L, 9084 twelfths, complete at steps 9, 15 and 21. The pool loses 1200
// twelfths between the first and the last, so it peaks at 27252 - 1200 = 26052, which is 2171
// mg/L. The chart takes the fading off each drink and peaks lower, at 2119.
const DrinkLog kThreeFromEight = Log(0, 60, {{1200, 30, 0}, {1230, 30, 0}, {1260, 30, 0}});
// The first 9132 twelfths are complete at step 9 and gone at step 101, before the second drink is
// complete at step 105. Both bouts therefore have the same height and length, 32 steps from the
// peak to under the limit.
const DrinkLog kTwoBouts = Log(1, 70, {{720, 40, 0}, {1200, 40, 0}});
// The start is the first entry in the list, not the earliest minute. The 12:00 drink is complete
// at step 15, so at step 18 the pool holds 3600 - 300 + 3600 = 6900 twelfths, 575 mg/L.
const DrinkLog kBeforeTheFirst = Log(1, 70, {{735, 20, 1}, {720, 20, 1}});
// Minute 30 is smaller than 1410, and the expected peak and zero are those of the 23:30 drink
// alone: 3600 twelfths at step 18, gone at step 54, 04:00.
const DrinkLog kOverMidnight = Log(1, 70, {{1410, 20, 1}, {30, 20, 1}});

constexpr char kCsvHeader[] =
    "clock,minutes,chart_mg_per_l,mg_per_l,standard_mg_per_l,answer_mg_per_l,above";

// Closes each summary that has drinks, also one that can give no estimate; a log without drinks
// goes without it.
constexpr char kCaution[] =
    "This is an estimate from a model, not a measurement: it never shows that anyone is fit to "
    "drive.\n";

// The newline that ends a text adds no empty entry, so the size is the number of lines; a blank
// line inside the text would count.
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
  // Minutes before zero need division that rounds down: -5 is 23:55 of day -1 and -1441 is 23:59
  // of day -2, where C++ division alone would give days 0 and -1.
  for (const Time& t :
       {Time{0, "00:00", 0}, Time{735, "12:15", 0}, Time{1439, "23:59", 0}, Time{1440, "00:00", 1},
        Time{1450, "00:10", 1}, Time{2880, "00:00", 2}, Time{-5, "23:55", -1},
        Time{-1440, "00:00", -1}, Time{-1441, "23:59", -2}}) {
    EXPECT_EQ(ClockOf(t.minutes), t.clock) << t.minutes;
    EXPECT_EQ(DayOf(t.minutes), t.day) << t.minutes;
  }
  // Zeros at the end are dropped, but one decimal stays, as in 1.0, and zeros after the point are
  // kept, as in 0.008.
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
    DrinkLog log;
    std::string text;
  };
  const Case cases[] = {
      // The chart and the body are one; the standard estimate has all 20 g
      // at once, 20 / (0.68 x 70) = 0.42 g/L, at the first step.
      {"the default drink", kDefaultDrink,
       "A man of 70 kg, 1 drink from 12:15.\n"
       "Peak: 0.421 g/L at 12:15.\n"
       "The chart on the screen peaks at 0.3 g/L at 13:45.\n"
       "Never above 0.5 g/L.\n"
       "At zero from 16:45.\n" +
           std::string(kCaution)},
      {"three drinks from eight", kThreeFromEight,
       "A woman of 60 kg, 3 drinks from 20:00.\n"
       "Peak: 2.578 g/L at 21:00.\n"
       "The chart on the screen peaks at 2.119 g/L at 21:45.\n"
       "Above 0.5 g/L from 20:00 to 14:30 the next day.\n"
       "Under 0.5 g/L from 14:30 the next day.\n"
       "At zero from 19:30 the next day.\n"
       "The chart's model, in which each drink fades on its own, is under 0.5 g/L from 03:10 "
       "the next day and at zero from 05:15 the next day.\n" +
           std::string(kCaution)},
      {"two bouts", kTwoBouts,
       "A man of 70 kg, 2 drinks from 12:00.\n"
       "Peak: 0.841 g/L at 12:00.\n"
       "The chart on the screen peaks at 0.761 g/L at 12:45.\n"
       "Above 0.5 g/L from 12:00 to 15:25.\n"
       "Above 0.5 g/L from 20:00 to 23:25.\n"
       "Under 0.5 g/L from 23:25.\n"
       "At zero from 04:25 the next day.\n"
       "The chart's model, in which each drink fades on its own, is at zero from 04:20 the next "
       "day.\n" +
           std::string(kCaution)},
      {"a drink before the first", kBeforeTheFirst,
       "A man of 70 kg, 2 drinks from 12:15.\n"
       "Peak: 0.575 g/L at 13:45.\n"
       "12:00 is taken as after midnight, the next day; the chart draws it before the first "
       "drink.\n"
       "Above 0.5 g/L from 13:25 to 14:10.\n"
       "Under 0.5 g/L from 14:10.\n"
       "At zero from 16:30 the next day.\n"
       "The chart as it is drawn decides here; this program's own model is never above 0.5 "
       "g/L.\n"
       "The chart's model, in which each drink fades on its own, is at zero from 16:45.\n" +
           std::string(kCaution)},
      {"over midnight", kOverMidnight,
       "A man of 70 kg, 2 drinks from 23:30.\n"
       "Peak: 0.691 g/L at 00:30 the next day.\n"
       "00:30 is taken as after midnight, the next day; the chart draws it before the first "
       "drink.\n"
       "The chart on the screen peaks at 0.3 g/L at 01:00 the next day.\n"
       "Above 0.5 g/L from 00:30 the next day to 01:50 the next day.\n"
       "Above 0.5 g/L from 02:00 the next day to 02:05 the next day.\n"
       "Under 0.5 g/L from 02:05 the next day.\n"
       "At zero from 07:00 the next day.\n"
       "The chart's model, in which each drink fades on its own, is never above 0.5 g/L and at "
       "zero from 04:00 the next day.\n" +
           std::string(kCaution)},
      // The same 80 g as one glass or four at 21:00: the same times, hours
      // after the chart's model lets four glasses go.
      {"four glasses at one minute", Log(1, 70, {{1260, 20, 0}, {1260, 20, 0}, {1260, 20, 0},
                                                  {1260, 20, 0}}),
       "A man of 70 kg, 4 drinks from 21:00.\n"
       "Peak: 1.681 g/L at 21:00.\n"
       "The chart on the screen peaks at 1.52 g/L at 21:45.\n"
       "Above 0.5 g/L from 21:00 to 08:00 the next day.\n"
       "Under 0.5 g/L from 08:00 the next day.\n"
       "At zero from 13:00 the next day.\n"
       "The chart's model, in which each drink fades on its own, is under 0.5 g/L from 00:20 "
       "the next day and at zero from 01:30 the next day.\n" +
           std::string(kCaution)},
      {"one glass of the same", Log(1, 70, {{1260, 80, 0}}),
       "A man of 70 kg, 1 drink from 21:00.\n"
       "Peak: 1.681 g/L at 21:00.\n"
       "The chart on the screen peaks at 1.523 g/L at 21:45.\n"
       "Above 0.5 g/L from 21:00 to 08:00 the next day.\n"
       "Under 0.5 g/L from 08:00 the next day.\n"
       "At zero from 13:00 the next day.\n"
       "The chart's model, in which each drink fades on its own, is at zero from 12:55 the next "
       "day.\n" +
           std::string(kCaution)},
      // Off the five-minute grid: the chart's axis, 21:03 plus the steps.
      {"a first drink at 20:03", Log(1, 70, {{1203, 30, 0}}),
       "A man of 70 kg, 1 drink from 20:03.\n"
       "Peak: 0.631 g/L at 20:03.\n"
       "The chart on the screen peaks at 0.571 g/L at 20:48.\n"
       "Above 0.5 g/L from 20:03 to 21:33.\n"
       "Under 0.5 g/L from 21:33.\n"
       "At zero from 02:33 the next day.\n"
       "The chart's model, in which each drink fades on its own, is at zero from 02:28 the next "
       "day.\n" +
           std::string(kCaution)},
      // The first drink after midnight: its own day has no day words.
      {"a first drink the next day", Log(1, 70, {{1500, 20, 0}}),
       "A man of 70 kg, 1 drink from 01:00.\n"
       "Peak: 0.421 g/L at 01:00.\n"
       "The chart on the screen peaks at 0.38 g/L at 01:45.\n"
       "Never above 0.5 g/L.\n"
       "At zero from 05:35.\n"
       "The chart's model, in which each drink fades on its own, is at zero from 05:30.\n" +
           std::string(kCaution)},
      {"no drinks", Log(1, 70, {}), "No drinks logged.\n"},
      // What is no person or no drink gets no numbers, never an all-clear.
      {"a weight of 0 kg", Log(1, 0, {{720, 60, 0}, {750, 60, 0}, {780, 60, 0}}),
       "A man of 0 kg, 3 drinks from 12:00.\n"
       "No estimate can be made for a weight of 0 kg.\n" +
           std::string(kCaution)},
      {"a negative weight", Log(0, -5, {{720, 60, 0}}),
       "A woman of -5 kg, 1 drink from 12:00.\n"
       "No estimate can be made for a weight of -5 kg.\n" +
           std::string(kCaution)},
      {"negative grams", Log(1, 70, {{720, 60, 0}, {750, -60, 0}}),
       "A man of 70 kg, 2 drinks from 12:00.\n"
       "No estimate can be made for a drink of negative grams.\n" +
           std::string(kCaution)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SummaryText(c.log, ReportCurve(c.log)), c.text) << c.what;
  }
}

// The words follow the limit of the log they are given.
TEST(ReportFormatTest, TheLimitOfTheWords) {
  DrinkLog log = kThreeFromEight;
  log.limit = 200;
  const std::vector<std::string> lines = Lines(SummaryText(log, ReportCurve(log)));
  ASSERT_GE(lines.size(), 6u);
  // The standard's 909 mg/L at 20:00 is above at once. Under 200 mg/L once
  // the body's pool of 26052 twelfths at step 21 is under 2400: 237 steps
  // later, step 258.
  EXPECT_EQ(lines[3], "Above 0.2 g/L from 20:00 to 17:30 the next day.");
  EXPECT_EQ(lines[4], "Under 0.2 g/L from 17:30 the next day.");
  // A limit of 0 is about any alcohol at all: its "under" is "at zero".
  log.limit = 0;
  EXPECT_EQ(ReportLine(ReportCurve(log)),
            "Any alcohol: at zero from 19:30 the next day. The chart lets each drink fade on its "
            "own.");
  const std::vector<std::string> any = Lines(SummaryText(log, ReportCurve(log)));
  ASSERT_GE(any.size(), 5u);
  EXPECT_EQ(any[3], "Any alcohol: from 20:00 to 19:30 the next day.");
  EXPECT_EQ(any[4], "At zero from 19:30 the next day.");
  for (const std::string& line : any) {
    EXPECT_EQ(line.find("0.0 g/L"), std::string::npos) << line;
  }
}

// At the bound, no bout has an end that the curve never reached.
TEST(ReportFormatTest, ASummaryThatIsCutSaysSo) {
  const DrinkLog once = Log(0, 1, {{720, 2000000, 0}});
  std::vector<std::string> lines = Lines(SummaryText(once, ReportCurve(once)));
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[3],
            "Above 0.5 g/L from 12:00, still above when the report stops at 12:00 128 days "
            "later, the end of the 128 days it covers.");
  EXPECT_EQ(lines[4],
            "Still not at zero when the report stops at 12:00 128 days later, the end of the 128 "
            "days it covers.");

  const DrinkLog twice = Log(0, 1, {{0, 200, 0}, {2879, 200, 0}});
  lines = Lines(SummaryText(twice, ReportCurve(twice)));
  for (const std::string& line : lines) {
    if (line.rfind("Above", 0) == 0) {
      EXPECT_EQ(line.find(" to "), std::string::npos) << line;
    }
  }
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[3],
            "Above 0.5 g/L from 00:00, still above when the report stops at 00:00 128 days "
            "later, the end of the 128 days it covers.");
}

// The web page's line: the summary's "under from" and "at zero from" in
// one sentence, with the summary's words where there are no such times,
// and a word where the chart's model falls sooner.
TEST(ReportFormatTest, Lines) {
  struct Case {
    const char* what;
    DrinkLog log;
    const char* line;
  };
  const Case cases[] = {
      {"the default drink", kDefaultDrink, "Never above 0.5 g/L; at zero from 16:45."},
      {"three drinks from eight", kThreeFromEight,
       "Under 0.5 g/L from 14:30 the next day, at zero from 19:30 the next day. The chart lets "
       "each drink fade on its own."},
      {"two bouts: the last time under", kTwoBouts,
       "Under 0.5 g/L from 23:25, at zero from 04:25 the next day. The chart lets each drink "
       "fade on its own."},
      // 00:30 after 23:30 is the next day's: the two drinks are an hour
      // apart, not 23 hours.
      {"over midnight", kOverMidnight,
       "Under 0.5 g/L from 02:05 the next day, at zero from 07:00 the next day. 00:30 is taken "
       "as after midnight."},
      // Several: the line names the first drink's clock, and keeps to one
      // note; the chart's own fall is in the summary. The body: 3600
      // twelfths at steps 18, 30 and 36, 9000 at 36, under 6000 at step 67
      // and empty at 126.
      {"several past midnight", Log(1, 70, {{1410, 20, 1}, {30, 20, 1}, {60, 20, 1}}),
       "Under 0.5 g/L from 05:05 the next day, at zero from 10:00 the next day. Drinks before "
       "23:30 are taken as after midnight."},
      {"no drinks", Log(1, 70, {}), "No drinks logged."},
      {"no alcohol", Log(0, 60, {{720, 0, 1}, {780, 0, 0}}), "No alcohol in the blood at any time."},
      {"no weight", Log(0, 0, {{720, 60, 0}}), "No estimate can be made for a weight of 0 kg or less."},
      {"negative grams", Log(0, 60, {{720, -1, 0}}),
       "No estimate can be made for a drink of negative grams."},
      // 203 g for a woman of 1 kg: 3690900 twelfths at step 9, under 6000
      // 36850 steps later, five steps before the report's bound; still above
      // zero at it.
      {"cut after it is under", Log(0, 1, {{720, 203, 0}}),
       "Under 0.5 g/L from 11:35 128 days later, still not at zero when the report stops at "
       "12:00 128 days later, the end of the 128 days it covers."},
      {"cut while above", Log(0, 1, {{720, 2000000, 0}}),
       "Still above 0.5 g/L when the report stops at 12:00 128 days later, the end of the 128 "
       "days it covers."},
      // A drink logged long after the first adds nothing inside the bound.
      {"cut before a drink", Log(1, 70, {{0, 20, 1}, {200000, 20, 1}}),
       "Never above 0.5 g/L; still not at zero when the report stops at 00:00 128 days later, "
       "the end of the 128 days it covers."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReportLine(ReportCurve(c.log)), c.line) << c.what;
  }
}

TEST(ReportFormatTest, CsvFirstAndLastRows) {
  struct Case {
    const char* what;
    DrinkLog log;
    size_t rows;
    const char* first;
    const char* last;
  };
  const Case cases[] = {
      // Back at zero inside the chart: the chart's hundred steps.
      // The standard's first step holds the first drink whole: 20 / (0.68
      // x 70), 30 / (0.55 x 60) and 40 / (0.68 x 70) g/L, rounded up.
      {"the default drink", kDefaultDrink, 100, "12:15,0,0,0,421,421,0", "20:30,495,0,0,0,0,0"},
      {"three drinks from eight", kThreeFromEight, 283, "20:00,0,0,0,910,910,1",
       "19:30,1410,0,0,0,0,0"},
      {"two bouts", kTwoBouts, 198, "12:00,0,0,0,841,841,1", "04:25,985,0,0,0,0,0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> lines = Lines(CsvText(ReportCurve(c.log)));
    ASSERT_EQ(lines.size(), c.rows + 1);
    EXPECT_EQ(lines[0], kCsvHeader);
    EXPECT_EQ(lines[1], c.first);
    EXPECT_EQ(lines.back(), c.last);
  }
  const std::vector<std::string> evening = Lines(CsvText(ReportCurve(kThreeFromEight)));
  // The standard: 909.1 mg/L a drink, 75 less each half hour: 1743.2 just
  // after 20:30, 2577.3 after 21:00, 1652.3 at 03:10; empty after 17:10.
  // The answer is the body's from there on, at or above 500 until 14:30.
  EXPECT_EQ(evening[1 + 6], "20:30,30,504,504,1744,1744,1");
  EXPECT_EQ(evening[1 + 12], "21:00,60,1235,1236,2578,2578,1");
  EXPECT_EQ(evening[1 + 86], "03:10,430,478,1629,1653,1653,1");
  EXPECT_EQ(evening[1 + 221], "14:25,1105,0,504,0,504,1");
  EXPECT_EQ(evening[1 + 222], "14:30,1110,0,496,0,496,0");
  EXPECT_EQ(Lines(CsvText(ReportCurve(Log(1, 70, {})))), std::vector<std::string>{kCsvHeader});
  EXPECT_EQ(Lines(CsvText(ReportCurve(Log(1, 0, {{720, 60, 0}})))),
            std::vector<std::string>{kCsvHeader});
}

TEST(ReportFormatTest, JsonSummary) {
  const json report = json::parse(JsonText(kThreeFromEight, ReportCurve(kThreeFromEight)));
  EXPECT_EQ(report["person"], json::parse(R"({"sex": "woman", "weight_kg": 60})"));
  EXPECT_EQ(report["limit_mg_per_l"], 500);
  ASSERT_EQ(report["drinks"].size(), 3u);
  EXPECT_EQ(report["drinks"][1], json::parse(R"({"clock": "20:30", "day": 0, "minute_of_day": 1230,
                                                 "grams": 30, "with_meal": false,
                                                 "next_day": false})"));
  const json& chart = report["summary"]["chart"];
  EXPECT_EQ(chart["peak_mg_per_l"], 2119);
  EXPECT_EQ(chart["under_from"], json::parse(R"({"clock": "03:10", "day": 1, "minutes": 430})"));
  EXPECT_EQ(chart["zero_from"], json::parse(R"({"clock": "05:15", "day": 1, "minutes": 555})"));
  const json& body = report["summary"]["body"];
  EXPECT_EQ(body["peak_mg_per_l"], 2171);
  EXPECT_EQ(body["peak"], json::parse(R"({"clock": "21:45", "day": 0, "minutes": 105})"));
  EXPECT_EQ(body["above"], json::parse(R"([{"from": {"clock": "20:30", "day": 0, "minutes": 30},
                                             "to": {"clock": "14:30", "day": 1, "minutes": 1110}}])"));
  EXPECT_EQ(body["last_above"], json::parse(R"({"clock": "14:25", "day": 1, "minutes": 1105})"));
  EXPECT_EQ(body["under_from"], json::parse(R"({"clock": "14:30", "day": 1, "minutes": 1110})"));
  EXPECT_EQ(body["zero_from"], json::parse(R"({"clock": "19:30", "day": 1, "minutes": 1410})"));
  EXPECT_EQ(body["complete"], true);
  EXPECT_EQ(report["steps"].size(), 283u);
  EXPECT_EQ(report["steps"][12], json::parse(R"({"clock": "21:00", "minutes": 60,
                                                 "chart_mg_per_l": 1235, "mg_per_l": 1236,
                                                 "standard_mg_per_l": 2578,
                                                 "answer_mg_per_l": 2578, "above": true})"));
  // The standard's 2577.3 at 21:00 is 502.3 at 10:50 and empty at 14:10.9;
  // the answer is the body's from 14:30 on.
  const json& standard = report["summary"]["standard"];
  EXPECT_EQ(standard["peak_mg_per_l"], 2578);
  EXPECT_EQ(standard["peak"], json::parse(R"({"clock": "21:00", "day": 0, "minutes": 60})"));
  EXPECT_EQ(standard["under_from"], json::parse(R"({"clock": "10:55", "day": 1, "minutes": 895})"));
  EXPECT_EQ(standard["zero_from"], json::parse(R"({"clock": "14:15", "day": 1, "minutes": 1095})"));
  const json& answer = report["summary"]["answer"];
  EXPECT_EQ(answer["peak_mg_per_l"], 2578);
  EXPECT_EQ(answer["above"], json::parse(R"([{"from": {"clock": "20:00", "day": 0, "minutes": 0},
                                               "to": {"clock": "14:30", "day": 1,
                                                      "minutes": 1110}}])"));
  EXPECT_EQ(answer["under_from"], body["under_from"]);
  EXPECT_EQ(answer["zero_from"], body["zero_from"]);
  EXPECT_EQ(answer["complete"], true);

  // The screen's peak is the one the words name: the chart's first hundred
  // steps, here before the drinks that the chart's axis does not reach.
  const DrinkLog farApart = Log(1, 70, {{0, 10, 0}, {1000, 60, 0}, {1010, 60, 0}});
  const json far = json::parse(JsonText(farApart, ReportCurve(farApart)));
  EXPECT_EQ(far["summary"]["screen"], json::parse(R"({"steps": 100, "peak_mg_per_l": 190,
      "peak": {"clock": "00:45", "day": 0, "minutes": 45}})"));
  EXPECT_NE(SummaryText(farApart, ReportCurve(farApart))
                .find("The chart on the screen peaks at 0.19 g/L at 00:45.\n"),
            std::string::npos);
  EXPECT_GT(far["summary"]["chart"]["peak_mg_per_l"], 2000);  // the chart's model, carried on

  // A drink counted the next day says so.
  const json wrapped = json::parse(JsonText(kOverMidnight, ReportCurve(kOverMidnight)));
  EXPECT_EQ(wrapped["drinks"][0]["next_day"], false);
  EXPECT_EQ(wrapped["drinks"][1]["next_day"], true);

  const json never = json::parse(JsonText(kDefaultDrink, ReportCurve(kDefaultDrink)));
  EXPECT_EQ(never["summary"]["body"]["above"], json::array());
  EXPECT_EQ(never["summary"]["body"]["last_above"], nullptr);
  EXPECT_EQ(never["summary"]["body"]["under_from"]["minutes"], 0);

  // Days count from the first drink's day, here the day after midnight.
  const DrinkLog late = Log(1, 70, {{1500, 20, 0}});
  const json afterMidnight = json::parse(JsonText(late, ReportCurve(late)));
  EXPECT_EQ(afterMidnight["drinks"][0]["day"], 0);
  EXPECT_EQ(afterMidnight["summary"]["start"],
            json::parse(R"({"clock": "01:00", "day": 0, "minutes": 0})"));

  // Cut while above: the bout has no end, the series no zero.
  const DrinkLog heavy = Log(0, 1, {{0, 200, 0}, {2879, 200, 0}});
  const json cut = json::parse(JsonText(heavy, ReportCurve(heavy)));
  EXPECT_EQ(cut["summary"]["body"]["above"].back()["to"], nullptr);
  EXPECT_EQ(cut["summary"]["body"]["zero_from"], nullptr);
  EXPECT_EQ(cut["summary"]["body"]["complete"], false);

  const json empty = json::parse(JsonText(Log(1, 70, {}), ReportCurve(Log(1, 70, {}))));
  EXPECT_EQ(empty["drinks"], json::array());
  EXPECT_EQ(empty["summary"], nullptr);
  EXPECT_EQ(empty["steps"], json::array());

  const DrinkLog nobody = Log(1, 0, {{720, 60, 0}});
  const json none = json::parse(JsonText(nobody, ReportCurve(nobody)));
  EXPECT_EQ(none["no_estimate"], "No estimate can be made for a weight of 0 kg.");
  EXPECT_EQ(none["summary"], nullptr);
  EXPECT_EQ(none["steps"], json::array());
}

// The JSON's chart series is the chart's samples on the chart's hundred
// steps, and the body's is never under it.
TEST(ReportFormatTest, JsonStepsAreTheChartsSamples) {
  testsupport::TempConfigHome home;  // the application saves its log into it
  FrameConfig config{};
  config.appName = u"Tipsograph";
  config.framesPerSecond = 20;
  auto app = std::make_unique<CTipsographApp>(&config);
  for (const DrinkLog& log :
       {kDefaultDrink, kThreeFromEight, kTwoBouts, kBeforeTheFirst, kOverMidnight}) {
    app->Log() = log;
    app->ComputeCurve();
    const json steps = json::parse(JsonText(log, ReportCurve(log)))["steps"];
    ASSERT_GE(steps.size(), size_t(kCurveSteps));
    for (int k = 0; k < kCurveSteps; ++k) {
      ASSERT_EQ(steps[k]["chart_mg_per_l"], app->samples[k]) << "step " << k;
      ASSERT_GE(steps[k]["answer_mg_per_l"], app->samples[k]) << "step " << k;
    }
  }
}

}  // namespace
