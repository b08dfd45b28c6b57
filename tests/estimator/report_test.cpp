// The report's steps and what it reads from them: the two evenings worked
// out by hand, evenings chosen for their shape, and the chart's own samples
// as the oracle for the first hundred steps.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "estimator/Report.h"
#include "estimator/TipsographApp.h"
#include "support/temp_config.h"
#include "support/app_fixture.h"

namespace {

DrinkLogView Log(int32_t sex, int32_t weightKg, const std::vector<DrinkEntry>& drinks) {
  return testsupport::LogOf(sex, weightKg, drinks);
}

std::vector<int32_t> Head(const CurveReport& report, size_t count) {
  return {report.samples.begin(), report.samples.begin() + std::min(count, report.samples.size())};
}

std::vector<std::pair<int32_t, int32_t>> Bouts(const CurveReport& report) {
  std::vector<std::pair<int32_t, int32_t>> bouts;
  for (const ReportInterval& bout : report.above) bouts.push_back({bout.first, bout.end});
  return bouts;
}

// The model as written: every absorption and elimination step of every
// drink, wherever it falls, kept by step; only steps from 0 on are reported.
std::map<int64_t, int64_t> LiteralModel(const DrinkLogView& log) {
  std::map<int64_t, int64_t> steps;
  if (log.weightKg <= 0) return steps;
  const int64_t origin = log.drinks[0].timeMinutes / 5;
  for (int i = 0; i < log.drinkCount; ++i) {
    const DrinkEntry& drink = log.drinks[i];
    const int64_t f = 660 + (log.sex == 1 ? 90 : 0) + (drink.withMeal == 1 ? 200 : 0);
    const int64_t d = (int64_t(drink.grams) * 1000000) / (int64_t(log.weightKg) * f);
    const int64_t a = drink.withMeal == 1 ? 18 : 9;
    const int64_t n = (d * 12) / 100;
    const int64_t s = drink.timeMinutes / 5 - origin;
    for (int64_t k = 0; k < a; ++k) steps[s + k] += (k * d) / a;
    for (int64_t j = 0; j < n; ++j) steps[s + a + j] += ((n - j) * d) / n;
  }
  return steps;
}

TEST(ReportTest, TheDefaultDrink) {
  const CurveReport report = ReportCurve(Log(1, 70, {{735, 20, 1}}));
  EXPECT_EQ(report.originMinutes, 735);
  std::vector<int32_t> expected = {
      0,   16,  33,  50,  66,  83,  100, 116, 133, 150, 166, 183, 200, 216, 233, 250, 266, 283,
      300, 291, 283, 275, 266, 258, 250, 241, 233, 225, 216, 208, 200, 191, 183, 175, 166, 158,
      150, 141, 133, 125, 116, 108, 100, 91,  83,  75,  66,  58,  50,  41,  33,  25,  16,  8};
  expected.resize(kCurveSteps, 0);
  // It ends in the chart's window: the report covers exactly that window.
  EXPECT_EQ(report.samples, expected);
  EXPECT_EQ(report.peak, 300);
  EXPECT_EQ(report.peakStep, 18);  // 13:45
  EXPECT_TRUE(report.above.empty());
  EXPECT_EQ(report.lastAboveStep, -1);
  EXPECT_EQ(report.underStep, 0);
  EXPECT_EQ(report.zeroStep, 54);  // 16:45
  EXPECT_TRUE(report.complete);
}

TEST(ReportTest, ThreeDrinksFromEightRunPastTheChart) {
  const CurveReport report = ReportCurve(Log(0, 60, {{1200, 30, 0}, {1230, 30, 0}, {1260, 30, 0}}));
  EXPECT_EQ(report.originMinutes, 1200);
  EXPECT_EQ(Head(report, 25),
            (std::vector<int32_t>{0,    84,   168,  252,  336,  420,  504,  672,  840,
                                  1009, 1084, 1160, 1235, 1395, 1554, 1715, 1782, 1849,
                                  1916, 1983, 2050, 2119, 2093, 2068, 2042}));
  EXPECT_EQ(report.peak, 2119);
  EXPECT_EQ(report.peakStep, 21);                                                 // 21:45
  EXPECT_EQ(Bouts(report), (std::vector<std::pair<int32_t, int32_t>>{{6, 86}}));  // 20:30 to 03:10
  EXPECT_EQ(report.lastAboveStep, 85);
  EXPECT_EQ(report.underStep, 86);
  // The third drink (s 12, 9 + 90 steps) adds its last d / n = 757 / 90 at
  // step 110; step 111, 05:15 the next day, is the first at zero.
  ASSERT_EQ(report.samples.size(), 112u);
  EXPECT_EQ(report.samples[99], 150);
  EXPECT_EQ(report.samples[110], 8);
  EXPECT_EQ(report.samples[111], 0);
  EXPECT_EQ(report.zeroStep, 111);
  EXPECT_EQ(report.MinutesOf(report.zeroStep), 1200 + 555);
  EXPECT_TRUE(report.complete);
}

// Evenings chosen for their shape, each worked out by hand.
TEST(ReportTest, Shapes) {
  struct Case {
    const char* what;
    DrinkLogView log;
    int32_t steps;
    int32_t peak;
    int32_t peakStep;
    std::vector<std::pair<int32_t, int32_t>> bouts;
    int32_t zeroStep;
  };
  const Case cases[] = {
      // 40 g without a meal for a man of 70 kg: d 761, n 91; (6 × 761) / 9
      // = 507 is the first step above, (60 × 761) / 91 = 501 the last. The
      // second drink, eight hours later (s 96), repeats the bout from step
      // 102 and ends at step 96 + 9 + 91 = 196, 04:20 the next day.
      {"two bouts hours apart",
       Log(1, 70, {{720, 40, 0}, {1200, 40, 0}}),
       197,
       761,
       9,
       {{6, 41}, {102, 137}},
       196},
      {"never at the limit", Log(1, 70, {{735, 20, 1}}), 100, 300, 18, {}, 54},
      // 15 minutes earlier than the first (s -3): its absorption from i = 3
      // at step 0, its elimination from step 15. Step 14 is 233 + 283 and
      // step 22 is 266 + 241; the peak is 300 + 275 at step 18.
      {"a drink before the first",
       Log(1, 70, {{735, 20, 1}, {720, 20, 1}}),
       100,
       575,
       18,
       {{14, 23}},
       54},
      // 23:30 and then 0:30 of the same day in list order: the second lies
      // wholly before step 0. Back at zero at 04:00 the next day.
      {"past midnight, the second drink before the window",
       Log(1, 70, {{1410, 20, 1}, {30, 20, 1}}),
       100,
       300,
       18,
       {},
       54},
      // 1 g for a woman of 200 kg: d 7, no elimination phase at all.
      {"a drink too small to fall", Log(0, 200, {{720, 1, 0}}), 100, 6, 8, {}, 9},
      // No person: nothing is added, as on the chart.
      {"a weight of 0 kg", Log(1, 0, {{720, 200, 0}}), 100, 0, -1, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CurveReport report = ReportCurve(c.log);
    EXPECT_EQ(int32_t(report.samples.size()), c.steps);
    EXPECT_EQ(report.peak, c.peak);
    EXPECT_EQ(report.peakStep, c.peakStep);
    EXPECT_EQ(Bouts(report), c.bouts);
    EXPECT_EQ(report.lastAboveStep, c.bouts.empty() ? -1 : c.bouts.back().second - 1);
    EXPECT_EQ(report.underStep, c.bouts.empty() ? 0 : c.bouts.back().second);
    EXPECT_EQ(report.zeroStep, c.zeroStep);
    EXPECT_TRUE(report.complete);
    ASSERT_FALSE(report.samples.empty());
    EXPECT_EQ(report.samples.back(), 0);
  }
}

TEST(ReportTest, AnEmptyLogHasNoSteps) {
  const CurveReport report = ReportCurve(Log(1, 70, {}));
  EXPECT_TRUE(report.samples.empty());
  EXPECT_EQ(report.peak, 0);
  EXPECT_EQ(report.peakStep, -1);
  EXPECT_TRUE(report.above.empty());
  EXPECT_TRUE(report.complete);
}

// A hand-edited store can hold a drink that would last for years: the
// report stops at its bound and says it is not done.
TEST(ReportTest, ALogLongerThanTheBoundIsCut) {
  const CurveReport report = ReportCurve(Log(0, 1, {{720, 2000000, 0}}));
  ASSERT_EQ(int32_t(report.samples.size()), kMaxReportSteps);
  EXPECT_FALSE(report.complete);
  EXPECT_GT(report.samples.back(), report.limit);
  EXPECT_EQ(report.zeroStep, kMaxReportSteps);
  ASSERT_EQ(report.above.size(), 1u);
  EXPECT_EQ(report.above[0].end, kMaxReportSteps);

  // The longest drink the controls can enter still ends inside it.
  const CurveReport longest = ReportCurve(Log(0, 1, {{720, 200, 0}}));
  EXPECT_TRUE(longest.complete);
  EXPECT_EQ(longest.zeroStep, 9 + 36363);
}

class ReportAgainstChartTest : public ::testing::Test {
 protected:
  // Declared first: the application saves its log into it when destroyed.
  testsupport::TempConfigHome home;
  std::unique_ptr<CTipsographApp> app;

  void SetUp() override { app = testsupport::MakeApp(); }

  std::vector<int32_t> Chart(const DrinkLogView& log) {
    app->sex = log.sex;
    app->weightKg = log.weightKg;
    app->drinkCount = log.drinkCount;
    std::copy(log.drinks, log.drinks + kMaxDrinks, app->drinks);
    app->ComputeCurve();
    return {app->samples, app->samples + kCurveSteps};
  }
};

// Logs the controls can enter: the chart's samples on its hundred steps,
// the literal model on every step after them, and nothing left at the end.
TEST_F(ReportAgainstChartTest, RandomLogsFromTheControls) {
  std::mt19937 random(19);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  for (int round = 0; round < 1000; ++round) {
    std::vector<DrinkEntry> drinks(pick(1, kMaxDrinks));
    for (DrinkEntry& drink : drinks) drink = {pick(0, 1439 + 16 * 15), pick(0, 200), pick(0, 1)};
    const DrinkLogView log = Log(pick(0, 1), pick(0, 200), drinks);
    SCOPED_TRACE(::testing::Message() << "round " << round);
    const CurveReport report = ReportCurve(log);
    ASSERT_EQ(Head(report, kCurveSteps), Chart(log));

    const std::map<int64_t, int64_t> literal = LiteralModel(log);
    int64_t lastStep = 0;
    for (const auto& [step, value] : literal) {
      if (step >= 0 && value != 0) lastStep = std::max(lastStep, step);
    }
    ASSERT_TRUE(report.complete);
    ASSERT_GT(int64_t(report.samples.size()), lastStep);
    ASSERT_EQ(report.samples.back(), 0);
    int32_t peak = 0;
    for (size_t k = 0; k < report.samples.size(); ++k) {
      auto found = literal.find(int64_t(k));
      ASSERT_EQ(report.samples[k], found == literal.end() ? 0 : found->second) << "step " << k;
      peak = std::max(peak, report.samples[k]);
      bool inBout = std::any_of(report.above.begin(), report.above.end(), [&](auto bout) {
        return int32_t(k) >= bout.first && int32_t(k) < bout.end;
      });
      ASSERT_EQ(inBout, report.samples[k] > 500) << "step " << k;
    }
    EXPECT_EQ(report.peak, peak);
  }
}

// Whatever a hand-edited store holds: the chart's hundred steps, a length
// within the bound, no overflow (the sanitizer builds watch that).
TEST_F(ReportAgainstChartTest, AnyStoredLog) {
  std::mt19937 random(1222);
  const int32_t kHostile[] = {INT32_MIN, -1000000, -1, 0, 1, 1439, 1440, 2000000000, INT32_MAX};
  auto field = [&] {
    if (random() % 3 == 0) return kHostile[random() % std::size(kHostile)];
    return std::uniform_int_distribution<int32_t>(-300, 3000)(random);
  };
  for (int round = 0; round < 300; ++round) {
    DrinkLogView log{};
    log.sex = field();
    log.weightKg = random() % 4 ? std::uniform_int_distribution<int32_t>(-2, 8)(random) : field();
    log.limit = 500;
    log.drinkCount = int32_t(random() % kMaxDrinks) + 1;
    for (DrinkEntry& drink : log.drinks) drink = {field(), field(), field()};
    SCOPED_TRACE(::testing::Message() << "round " << round);
    const CurveReport report = ReportCurve(log);
    ASSERT_GE(report.samples.size(), size_t(kCurveSteps));
    ASSERT_LE(report.samples.size(), size_t(kMaxReportSteps));
    ASSERT_EQ(Head(report, kCurveSteps), Chart(log));
    ASSERT_GE(report.peak, 0);
  }
}

}  // namespace
