// The report's series and what it reads from them: the evenings worked out
// by hand, the chart's own samples and a literal oracle of each model, and
// the properties that make the answer the cautious one.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "estimator/Report.h"
#include "estimator/TipsographApp.h"
#include "support/app_fixture.h"
#include "support/literal_model.h"
#include "support/temp_config.h"

namespace {

using Bouts = std::vector<std::pair<int32_t, int32_t>>;

DrinkLog Log(int32_t sex, int32_t weightKg, const std::vector<DrinkEntry>& drinks) {
  return testsupport::LogOf(sex, weightKg, drinks);
}

std::vector<int32_t> Head(const CurveSeries& series, size_t count) {
  return {series.samples.begin(),
          series.samples.begin() + std::min(count, series.samples.size())};
}

Bouts BoutsOf(const CurveSeries& series) {
  Bouts bouts;
  for (const ReportInterval& bout : series.above) bouts.push_back({bout.first, bout.end});
  return bouts;
}

TEST(ReportTest, TheDefaultDrinkIsTheSameInBothSeries) {
  const CurveReport report = ReportCurve(Log(1, 70, {{735, 20, 1}}));
  EXPECT_EQ(report.estimate, Estimate::kMade);
  EXPECT_EQ(report.originMinutes, 735);
  std::vector<int32_t> expected = {
      0,   16,  33,  50,  66,  83,  100, 116, 133, 150, 166, 183, 200, 216, 233, 250, 266, 283,
      300, 291, 283, 275, 266, 258, 250, 241, 233, 225, 216, 208, 200, 191, 183, 175, 166, 158,
      150, 141, 133, 125, 116, 108, 100, 91,  83,  75,  66,  58,  50,  41,  33,  25,  16,  8};
  expected.resize(kCurveSteps, 0);
  // d 300 gives n = 36 exactly, so the chart's fall of 300 / 36 a step is
  // the body's 100 twelfths: the two series are one.
  EXPECT_EQ(report.Steps(), kCurveSteps);
  for (const CurveSeries* series : {&report.chart, &report.body}) {
    EXPECT_EQ(series->samples, expected);
    EXPECT_EQ(series->peak, 300);
    EXPECT_EQ(series->peakStep, 18);  // 13:45
    EXPECT_TRUE(series->above.empty());
    EXPECT_EQ(series->lastAboveStep, -1);
    EXPECT_EQ(series->underStep, 0);
    EXPECT_EQ(series->zeroStep, 54);  // 16:45
    EXPECT_TRUE(series->complete);
  }
}

// A woman of 60 kg, 30 g without a meal at 20:00, 20:30 and 21:00: d 757,
// a 9, joining the pool at steps 9, 15 and 21.
TEST(ReportTest, ThreeDrinksFromEight) {
  const CurveReport report = ReportCurve(Log(0, 60, {{1200, 30, 0}, {1230, 30, 0}, {1260, 30, 0}}));
  EXPECT_EQ(report.originMinutes, 1200);

  // The chart's: each drink on its own, n 90 steps.
  const CurveSeries& chart = report.chart;
  EXPECT_EQ(Head(chart, 25), (std::vector<int32_t>{0,    84,   168,  252,  336,  420,  504,
                                                   672,  840,  1009, 1084, 1160, 1235, 1395,
                                                   1554, 1715, 1782, 1849, 1916, 1983, 2050,
                                                   2119, 2093, 2068, 2042}));
  EXPECT_EQ(chart.peak, 2119);
  EXPECT_EQ(chart.peakStep, 21);
  EXPECT_EQ(BoutsOf(chart), (Bouts{{6, 86}}));  // 20:30 to 03:10
  EXPECT_EQ(chart.zeroStep, 111);               // 05:15 the next day

  // The body's. Step 12: the first pool, 9084 less 3 steps of 100, is
  // 8784 (732), plus the second drink's rise (6 x 757) / 9 = 504 and the
  // third's 0: 1236, where the chart has 1235. At step 21 the pool holds
  // 3 x 9084 less the 12 steps of 100 since step 9: 26052, 2171 mg/L.
  const CurveSeries& body = report.body;
  EXPECT_EQ(Head(body, 9), Head(chart, 9));
  EXPECT_EQ(body.samples[12], 1236);
  EXPECT_EQ(body.samples[15], 17568 / 12 + 252);  // the second drink joins
  EXPECT_EQ(body.peak, 2171);
  EXPECT_EQ(body.peakStep, 21);  // 21:45
  // Above while the pool holds 6012 twelfths or more: 26052 - 100 m >=
  // 6012 up to m = 200, step 221 (504); step 222 (496) is 14:30 the next
  // day. At zero once under 12 twelfths: m = 261, step 282, 19:30.
  EXPECT_EQ(body.samples[221], 504);
  EXPECT_EQ(body.samples[222], 496);
  EXPECT_EQ(BoutsOf(body), (Bouts{{6, 222}}));
  EXPECT_EQ(body.underStep, 222);
  EXPECT_EQ(report.MinutesOf(body.underStep), 1200 + 1110);
  EXPECT_EQ(body.samples[281], 4);
  EXPECT_EQ(body.zeroStep, 282);
  EXPECT_EQ(report.MinutesOf(body.zeroStep), 1200 + 1410);
  EXPECT_EQ(report.Steps(), 283);
  EXPECT_TRUE(body.complete);
}

// Evenings chosen for their shape, each worked out by hand for the body.
TEST(ReportTest, Shapes) {
  struct Case {
    const char* what;
    DrinkLog log;
    int32_t steps;
    int32_t peak;
    int32_t peakStep;
    Bouts bouts;
    int32_t zeroStep;
  };
  const Case cases[] = {
      // 40 g without a meal for a man of 70 kg: d 761, 9132 twelfths at
      // step 9. (6 x 761) / 9 = 507 is the first step above; the pool is
      // above while 9132 - 100 m >= 6012, to step 40, and empty after 92
      // steps. The second drink, eight hours later (s 96), finds the pool
      // empty and repeats the first.
      {"two bouts hours apart", Log(1, 70, {{720, 40, 0}, {1200, 40, 0}}), 198, 761, 9,
       Bouts{{6, 41}, {102, 137}}, 197},
      // 00:30 listed after 23:30 is the next day (s 12): 3600 twelfths join
      // at step 18, the second drink's at 30, when the first has 2400 left:
      // 6000, exactly 500 mg/L, which is above. At zero 60 steps later.
      {"past midnight, counted the next day", Log(1, 70, {{1410, 20, 1}, {30, 20, 1}}), 100, 500,
       30, Bouts{{30, 31}}, 90},
      // 01:40 listed after 02:40 of the next day: a day later it is still an
      // hour before the first (s -12), and joins at step 6; at step 18 it
      // has 2400 left beside the first drink's 3600, 500 mg/L again.
      {"before the first even a day later", Log(1, 70, {{1600, 20, 1}, {100, 20, 1}}), 100, 500,
       18, Bouts{{18, 19}}, 78},
      // 1 g for a woman of 200 kg: d 7, no fall on the chart (peak 6 at step
      // 8); in the body its 84 twelfths show 7 at step 9.
      {"a drink too small to fall", Log(0, 200, {{720, 1, 0}}), 100, 7, 9, Bouts{}, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CurveReport report = ReportCurve(c.log);
    const CurveSeries& body = report.body;
    EXPECT_EQ(report.Steps(), c.steps);
    EXPECT_EQ(body.peak, c.peak);
    EXPECT_EQ(body.peakStep, c.peakStep);
    EXPECT_EQ(BoutsOf(body), c.bouts);
    EXPECT_EQ(body.lastAboveStep, c.bouts.empty() ? -1 : c.bouts.back().second - 1);
    EXPECT_EQ(body.underStep, c.bouts.empty() ? 0 : c.bouts.back().second);
    EXPECT_EQ(body.zeroStep, c.zeroStep);
    EXPECT_TRUE(body.complete);
    ASSERT_EQ(report.chart.samples.size(), body.samples.size());
    EXPECT_EQ(body.samples.back(), 0);
  }
}

// Evenings against the standard estimate, worked out by hand: r w mg/L per
// gram over r x the weight, 2.5 mg/L a minute. Its own times are the first
// whole minute under 500 mg/L and at zero; the answer's are the first step
// from which every series is under (at zero), never earlier than any.
TEST(ReportTest, AgainstTheStandardEstimate) {
  enum Decider { kBody, kStandard };
  struct Case {
    const char* what;
    DrinkLog log;
    int64_t standardUnder, standardZero;  // minutes from the first day's midnight
    int64_t answerUnder, answerZero;
    Decider under, zero;
  };
  const Case cases[] = {
      // r w = 68.75: 80 g is 1163.6 mg/L, less 375 by 22:30: 788.6, under
      // 500 after 115.5 minutes more (00:25.5), empty after 315.5 (03:45.5).
      // The program's own factor 0.86 takes it under at 23:35.
      {"the worst case: a woman of 125 kg with a meal",
       Log(0, 125, {{1200, 14, 1}, {1230, 14, 1}, {1260, 13, 1}, {1290, 13, 1}, {1320, 13, 1},
                    {1350, 13, 1}}),
       1440 + 26, 1440 + 226, 1440 + 30, 1440 + 295, kStandard, kBody},
      // r w = 33: 606.1 at 19:00, 1137.1 at 19:30, under after 254.8
      // minutes (23:44.8), empty after 454.8 (03:04.8). Its step of 23:45
      // starts at 499.6, rounded up to 500: the answer is under a step
      // later. The body: d 387, 8688 twelfths at step 24, under 6000 27
      // steps later (23:15), empty 87 later (04:15).
      {"a woman of 60 kg with a meal", Log(0, 60, {{1140, 20, 1}, {1170, 20, 1}}), 1425,
       1440 + 185, 1430, 1440 + 255, kStandard, kBody},
      // r w = 54.4: 367.6 a glass, 1002.9 at 21:40, under after 201.2
      // minutes (01:01.2), empty after 401.2 (04:21.2). The body: d 333,
      // 3996 twelfths at steps 9, 13 and 17, 11188 in the one pool at 17,
      // under 6000 at step 69 (02:45), empty at 129 (07:45).
      {"a man of 80 kg without a meal",
       Log(1, 80, {{1260, 20, 0}, {1280, 20, 0}, {1300, 20, 0}}), 1440 + 62, 1440 + 262,
       1440 + 165, 1440 + 465, kBody, kBody},
      // r w = 38.5: 779.2, under after 111.7 minutes, empty after 311.7. The
      // body: d 649, 7788 twelfths at step 9, under at 27, empty at 87.
      {"one drink", Log(0, 70, {{1080, 30, 0}}), 1192, 1392, 1215, 1440 + 75, kBody, kBody},
      // r w = 27.5: 36.4, then 33.9 + 472.7 = 506.6 at 20:01, at or above
      // the limit; under at 20:03.6, empty at 23:23.6. The body's 423 is
      // never above; the first step, 20:00 to 20:04, is.
      {"two drinks a minute apart", Log(0, 50, {{1200, 1, 0}, {1201, 13, 0}}), 1204, 1404, 1205,
       1500, kStandard, kBody},
      // 00:15 set with the clock's arrows, stored as 15: the next day. r w
      // = 51: 490.2, 867.9 at 00:15, under after 147.2 minutes (02:42.2),
      // empty after 347.2 (06:02.2). The body: d 444, 9756 twelfths at
      // step 18, under at 56 (04:10), empty at 116 (09:10).
      {"across midnight", Log(1, 75, {{1410, 25, 0}, {15, 25, 0}}), 1440 + 163, 1440 + 363,
       1440 + 250, 1440 + 550, kBody, kBody},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CurveReport report = ReportCurve(c.log);
    const literal::StandardWalk walk = literal::Standard(c.log, report.MinutesOf(report.Steps()));
    EXPECT_EQ(walk.LastAtOrAbove(500) + 1, c.standardUnder);
    EXPECT_EQ(walk.LastAtOrAbove(0) + 1, c.standardZero);
    const CurveSeries& answer = report.answer;
    EXPECT_EQ(report.MinutesOf(answer.underStep), c.answerUnder);
    EXPECT_EQ(report.MinutesOf(answer.zeroStep), c.answerZero);
    EXPECT_GE(c.answerUnder, c.standardUnder);
    EXPECT_GE(c.answerZero, c.standardZero);
    for (const CurveSeries* series : {&report.chart, &report.body, &report.standard}) {
      EXPECT_GE(answer.underStep, series->underStep);
      EXPECT_GE(answer.zeroStep, series->zeroStep);
    }
    const CurveSeries& under = c.under == kBody ? report.body : report.standard;
    const CurveSeries& zero = c.zero == kBody ? report.body : report.standard;
    EXPECT_EQ(under.underStep, answer.underStep);
    EXPECT_EQ(zero.zeroStep, answer.zeroStep);
    EXPECT_TRUE(answer.complete);
  }

  // The wrapped clock's 15 and an explicit 1455 give the same answer.
  const CurveReport wrapped = ReportCurve(Log(1, 75, {{1410, 25, 0}, {15, 25, 0}}));
  const CurveReport explicitly = ReportCurve(Log(1, 75, {{1410, 25, 0}, {1455, 25, 0}}));
  EXPECT_EQ(wrapped.answer.samples, explicitly.answer.samples);
  EXPECT_EQ(wrapped.nextDayMinutes, std::vector<int64_t>{15});
  EXPECT_TRUE(explicitly.nextDayMinutes.empty());
}

// No person, or a drink that is none: no numbers at all, never a curve
// that would read as "no alcohol".
TEST(ReportTest, NoEstimateForNoWeightOrNegativeGrams) {
  struct Case {
    const char* what;
    DrinkLog log;
    Estimate estimate;
  };
  const Case cases[] = {
      {"0 kg", Log(1, 0, {{720, 60, 0}, {750, 60, 0}, {780, 60, 0}}), Estimate::kNoWeight},
      {"a negative weight", Log(0, -70, {{720, 60, 0}}), Estimate::kNoWeight},
      {"negative grams", Log(1, 70, {{720, 60, 0}, {750, -60, 0}}), Estimate::kNegativeGrams},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CurveReport report = ReportCurve(c.log);
    EXPECT_EQ(report.estimate, c.estimate);
    EXPECT_EQ(report.Steps(), 0);
    EXPECT_TRUE(report.chart.samples.empty());
  }
  const CurveReport empty = ReportCurve(Log(1, 70, {}));
  EXPECT_EQ(empty.estimate, Estimate::kMade);
  EXPECT_EQ(empty.Steps(), 0);
  EXPECT_EQ(empty.body.peakStep, -1);
  EXPECT_TRUE(empty.body.complete);
}

// A hand-edited store can hold a drink that would last for years: the
// report stops at its bound and says it is not done.
TEST(ReportTest, ALogLongerThanTheBoundIsCut) {
  const CurveReport report = ReportCurve(Log(0, 1, {{720, 2000000, 0}}));
  ASSERT_EQ(report.Steps(), kMaxReportSteps);
  for (const CurveSeries* series : {&report.chart, &report.body}) {
    EXPECT_FALSE(series->complete);
    EXPECT_GT(series->samples.back(), report.limit);
    EXPECT_EQ(series->zeroStep, kMaxReportSteps);
    ASSERT_EQ(series->above.size(), 1u);
    EXPECT_EQ(series->above[0].end, kMaxReportSteps);
  }

  // The longest drink the controls can enter, 200 g for a woman of 1 kg
  // (d 303030, 3636360 twelfths at step 9), still ends inside it: one step
  // after the chart's n = 36363.
  const CurveReport longest = ReportCurve(Log(0, 1, {{720, 200, 0}}));
  EXPECT_TRUE(longest.body.complete);
  EXPECT_EQ(longest.chart.zeroStep, 9 + 36363);
  EXPECT_EQ(longest.body.zeroStep, 9 + 36364);

  // Two of them a day apart: the one pool outlasts the bound, while the
  // chart's two falls, side by side, end inside it.
  const CurveReport two = ReportCurve(Log(0, 1, {{0, 200, 0}, {720, 200, 0}}));
  EXPECT_TRUE(two.chart.complete);
  EXPECT_FALSE(two.body.complete);
  EXPECT_EQ(two.body.above.back().end, kMaxReportSteps);
}

class ReportAgainstChartTest : public ::testing::Test {
 protected:
  // Declared first: the application saves its log into it when destroyed.
  testsupport::TempConfigHome home;
  std::unique_ptr<CTipsographApp> app;
  std::mt19937 random{19};

  void SetUp() override { app = testsupport::MakeApp(); }

  int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); }

  std::vector<int32_t> Chart(const DrinkLog& log) {
    app->Log() = log;
    app->ComputeCurve();
    return {app->samples, app->samples + kCurveSteps};
  }

  // Drinks the controls can enter, times past midnight and before the
  // first included; weights from 1 kg.
  DrinkLog RandomLog(int count) {
    std::vector<DrinkEntry> drinks{size_t(count), DrinkEntry{}};
    for (DrinkEntry& drink : drinks) drink = {Pick(0, 1439 + 16 * 15), Pick(0, 200), Pick(0, 1)};
    return Log(Pick(0, 1), Pick(0, 7) == 0 ? Pick(1, 39) : Pick(40, 200), drinks);
  }
};

// The chart's series is the chart's samples on its hundred steps and the
// literal chart after them; the body's is the literal body everywhere, and
// at least the chart's at every step.
TEST_F(ReportAgainstChartTest, RandomLogsFromTheControls) {
  for (int round = 0; round < 600; ++round) {
    const DrinkLog log = RandomLog(Pick(1, kMaxDrinks));
    SCOPED_TRACE(::testing::Message() << "round " << round);
    const CurveReport report = ReportCurve(log);
    ASSERT_EQ(Head(report.chart, kCurveSteps), Chart(log));
    const std::vector<int64_t> chart = literal::Chart(log, report.Steps());
    const std::vector<int64_t> body = literal::Body(log, report.Steps());
    const std::vector<int64_t> standard = literal::StandardSteps(log, report.Steps());
    const bool nextDay = !report.nextDayMinutes.empty();
    for (int32_t k = 0; k < report.Steps(); ++k) {
      const size_t i = size_t(k);
      ASSERT_EQ(report.chart.samples[i], chart[i]) << "step " << k;
      ASSERT_EQ(report.body.samples[i], body[i]) << "step " << k;
      ASSERT_EQ(report.standard.samples[i], standard[i]) << "step " << k;
      // A drink that the body counts a day later may be on the chart, where
      // it is stored, and not yet in the body.
      if (!nextDay) {
        ASSERT_GE(report.body.samples[i], report.chart.samples[i]) << "step " << k;
      }
      ASSERT_EQ(report.answer.samples[i], std::max({report.chart.samples[i], report.body.samples[i],
                                                    report.standard.samples[i]}))
          << "step " << k;
      const bool inBout = std::any_of(report.answer.above.begin(), report.answer.above.end(),
                                      [&](auto bout) { return k >= bout.first && k < bout.end; });
      ASSERT_EQ(inBout, report.answer.samples[i] >= 500) << "step " << k;
    }
    // The answer is never under the limit, nor at zero, before the standard
    // estimate's own pool is, minute by minute.
    const literal::StandardWalk walk =
        literal::Standard(log, report.MinutesOf(report.Steps()));
    if (report.answer.underStep < report.Steps()) {
      EXPECT_GT(report.MinutesOf(report.answer.underStep), walk.LastAtOrAbove(500));
    }
    if (report.answer.complete) {
      EXPECT_GT(report.MinutesOf(report.answer.zeroStep), walk.LastAtOrAbove(0));
    }
    for (const CurveSeries* series : {&report.chart, &report.body, &report.standard}) {
      EXPECT_GE(report.answer.underStep, series->underStep);
      EXPECT_GE(report.answer.zeroStep, series->zeroStep);
    }
    // Sixteen heavy drinks for a light weight can outlast the bound.
    if (report.body.complete) {
      EXPECT_EQ(report.body.samples.back(), 0);
    }
    if (report.chart.complete) {
      EXPECT_EQ(report.chart.samples.back(), 0);
    }
    if (!nextDay) {
      EXPECT_GE(report.body.underStep, report.chart.underStep);
      EXPECT_GE(report.body.zeroStep, report.chart.zeroStep);
    }
  }
}

// One drink: the same rise and peak, at zero at most one step later. (A
// drink under 9 mg/L has no fall on the chart: it shows only its rise,
// while the body still holds its full height for a step.)
TEST_F(ReportAgainstChartTest, OneDrinkFallsAtMostOneStepLonger) {
  for (int round = 0; round < 600; ++round) {
    const DrinkLog log = RandomLog(1);
    SCOPED_TRACE(::testing::Message() << "round " << round << ", " << log.drinks[0].grams
                                      << " g, " << log.weightKg << " kg");
    const CurveReport report = ReportCurve(log);
    if (report.chart.peak == 0) continue;  // 0 g
    const literal::Drink x = literal::DrinkOf(log, log.drinks[0]);
    EXPECT_EQ(Head(report.body, size_t(x.a)), Head(report.chart, size_t(x.a)));
    if (x.n > 0) {
      EXPECT_EQ(report.body.peak, report.chart.peak);
      EXPECT_EQ(report.body.peakStep, report.chart.peakStep);
    }
    EXPECT_GE(report.body.zeroStep, report.chart.zeroStep);
    EXPECT_LE(report.body.zeroStep, report.chart.zeroStep + 1);
  }
}

// The same alcohol logged as one glass or as up to sixteen at the same
// minute with the same meal: the times move by the truncation of each
// part's height, two steps at most. Only a peak within that truncation of
// the limit can be above it in one form and not in the other.
TEST_F(ReportAgainstChartTest, SplittingADrinkMovesItsTimesByTwoStepsAtMost) {
  for (int round = 0; round < 600; ++round) {
    const int others = Pick(0, 6);
    DrinkLog whole = RandomLog(others + 1);
    const int at = Pick(0, others);
    const DrinkEntry drink = whole.drinks[at];
    const int parts = Pick(2, std::min(kMaxDrinks - others, std::max(2, int(drink.grams))));
    if (drink.grams < parts) continue;

    // The parts in place of the drink, in its place in the list.
    DrinkLog split = whole;
    split.drinkCount = 0;
    for (int i = 0; i <= others; ++i) {
      if (i != at) {
        split.drinks[split.drinkCount++] = whole.drinks[i];
        continue;
      }
      int32_t left = drink.grams;
      for (int p = 0; p < parts; ++p) {
        const int32_t grams = p + 1 == parts ? left : Pick(1, left - (parts - p - 1));
        left -= grams;
        split.drinks[split.drinkCount++] = {drink.timeMinutes, grams, drink.withMeal};
      }
    }
    SCOPED_TRACE(::testing::Message() << "round " << round << ", " << parts << " parts of "
                                      << drink.grams << " g, " << whole.weightKg << " kg");
    const CurveReport one = ReportCurve(whole);
    const CurveReport many = ReportCurve(split);
    EXPECT_LE(std::abs(one.body.zeroStep - many.body.zeroStep), 2);
    if (one.body.above.empty() == many.body.above.empty()) {
      EXPECT_LE(std::abs(one.body.underStep - many.body.underStep), 2);
    } else {
      const int32_t peak = std::max(one.body.peak, many.body.peak);
      EXPECT_LE(peak - 500, parts);
    }
  }
}

// A drink added at the end of the list never makes a time earlier.
TEST_F(ReportAgainstChartTest, AddingADrinkNeverMakesATimeEarlier) {
  for (int round = 0; round < 600; ++round) {
    const DrinkLog before = RandomLog(Pick(1, kMaxDrinks - 1));
    DrinkLog after = before;
    after.drinks[after.drinkCount++] = {Pick(0, 1439 + 16 * 15), Pick(0, 200), Pick(0, 1)};
    SCOPED_TRACE(::testing::Message() << "round " << round);
    const CurveReport less = ReportCurve(before);
    const CurveReport more = ReportCurve(after);
    EXPECT_GE(more.body.underStep, less.body.underStep);
    EXPECT_GE(more.body.zeroStep, less.body.zeroStep);
    for (int32_t k = 0; k < less.Steps(); ++k) {
      ASSERT_GE(more.body.samples[size_t(k)], less.body.samples[size_t(k)]) << "step " << k;
    }
  }
}

// Whatever a hand-edited store holds: no estimate for what is no person or
// no drink; otherwise the chart's hundred steps, the body at least the
// chart, a length within the bound, and no overflow (the sanitizer builds
// watch that).
TEST_F(ReportAgainstChartTest, AnyStoredLog) {
  random.seed(1222);
  const int32_t kHostile[] = {INT32_MIN, -1000000, -1, 0, 1, 1439, 1440, 2000000000, INT32_MAX};
  auto field = [&] {
    if (random() % 3 == 0) return kHostile[random() % std::size(kHostile)];
    return std::uniform_int_distribution<int32_t>(-300, 3000)(random);
  };
  for (int round = 0; round < 300; ++round) {
    DrinkLog log{};
    log.sex = field();
    log.weightKg = random() % 4 ? std::uniform_int_distribution<int32_t>(-2, 8)(random) : field();
    log.limit = 500;
    log.drinkCount = int32_t(random() % kMaxDrinks) + 1;
    for (DrinkEntry& drink : log.drinks) {
      drink = {field(), random() % 2 ? std::abs(field() % 100000) : field(), field()};
    }
    SCOPED_TRACE(::testing::Message() << "round " << round);
    const CurveReport report = ReportCurve(log);
    const bool negative = std::any_of(log.drinks, log.drinks + log.drinkCount,
                                      [](const DrinkEntry& drink) { return drink.grams < 0; });
    if (log.weightKg <= 0 || negative) {
      EXPECT_NE(report.estimate, Estimate::kMade);
      EXPECT_EQ(report.Steps(), 0);
      continue;
    }
    ASSERT_GE(report.Steps(), kCurveSteps);
    ASSERT_LE(report.Steps(), kMaxReportSteps);
    ASSERT_EQ(Head(report.chart, kCurveSteps), Chart(log));
    for (int32_t k = 0; k < report.Steps(); ++k) {
      for (const CurveSeries* series : {&report.chart, &report.body, &report.standard}) {
        ASSERT_GE(report.answer.samples[size_t(k)], series->samples[size_t(k)]) << "step " << k;
        ASSERT_GE(series->samples[size_t(k)], 0) << "step " << k;
      }
      if (report.nextDayMinutes.empty()) {
        ASSERT_GE(report.body.samples[size_t(k)], report.chart.samples[size_t(k)]) << "step " << k;
      }
    }
    ASSERT_GE(report.body.peak, 0);
  }
}

}  // namespace
