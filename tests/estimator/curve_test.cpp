// The alcohol curve: the two evenings worked out by hand, the edges of the
// window and of the model, and stored values that no control can enter.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "estimator/TipsographApp.h"
#include "support/temp_config.h"
#include "support/app_fixture.h"
#include "support/literal_model.h"

namespace {

using Curve = std::array<int32_t, kCurveSteps>;

// In the model a sex of 1 is a man and other values count as a woman.
struct Person {
  int32_t sex;
  int32_t weightKg;
};

// With a meal, 20 g give this man 20 * 1000000 / (70 * 950) = 300, the height d that most expected
// values below are built on.
constexpr Person kMan70 = {1, 70};
constexpr Person kWoman60 = {0, 60};

class CurveTest : public ::testing::Test {
 protected:
  // Declared first: the application saves its log into it when destroyed.
  testsupport::TempConfigHome home;
  std::unique_ptr<CTipsographApp> app;

  // home already exists when the application is made here, and as the earlier member it also
  // outlives it.
  void SetUp() override { app = testsupport::MakeApp(); }

  // Sets the live log as the controls would leave it and computes.
  void Compute(Person person, const std::vector<DrinkEntry>& drinks) {
    // Guards the copy below, which would otherwise write past the application's array.
    ASSERT_LE(drinks.size(), size_t(kMaxDrinks));
    app->sex = person.sex;
    app->weightKg = person.weightKg;
    // Entries past the count keep drinks from an earlier call, so the result is right only if
    // ComputeCurve goes by drinkCount.
    app->drinkCount = int32_t(drinks.size());
    std::copy(drinks.begin(), drinks.end(), app->drinks);
    app->ComputeCurve();
  }

  // Copies the array, so that whole curves can be compared at once and a later Compute does not
  // change one already taken.
  Curve Samples() const { return ToCurve(app->samples); }
  Curve Heights() const { return ToCurve(app->heights); }

  Curve SamplesOf(Person person, const std::vector<DrinkEntry>& drinks) {
    Compute(person, drinks);
    return Samples();
  }

  // What the last drink of the list adds to each step.
  Curve ContributionOfLast(Person person, const std::vector<DrinkEntry>& drinks) {
    // Computes the list with and without its last drink and subtracts. This is exact because each
    // drink's share is rounded down to an integer before the shares are summed. The list needs at
    // least two drinks: the first fixes the window and has to be in both runs.
    Curve with = SamplesOf(person, drinks);
    Curve without = SamplesOf(person, {drinks.begin(), drinks.end() - 1});
    Curve added{};
    for (int k = 0; k < kCurveSteps; ++k) added[k] = with[k] - without[k];
    return added;
  }

  static Curve ToCurve(const int32_t (&values)[kCurveSteps]) {
    Curve curve;
    std::copy(std::begin(values), std::end(values), curve.begin());
    return curve;
  }
};

// Fills the steps after the given values with 0. The values must not outnumber kCurveSteps.
Curve Padded(std::vector<int32_t> head) {
  Curve curve{};
  std::copy(head.begin(), head.end(), curve.begin());
  return curve;
}

// The rise takes 18 steps after a meal, so step 1 is 300 / 18 = 16. The fall takes 300 * 12 / 100
// = 36 steps, so step 19 is 35 * 300 / 36 = 291. Heights scale the rounded sample to 200: 16 * 200
// / 300 = 10.
TEST_F(CurveTest, TheDefaultDrink) {
  Compute(kMan70, {{735, 20, 1}});
  EXPECT_EQ(Samples(), Padded({0,   16,  33,  50,  66,  83,  100, 116, 133, 150, 166, 183, 200, 216,
                               233, 250, 266, 283, 300, 291, 283, 275, 266, 258, 250, 241, 233, 225,
                               216, 208, 200, 191, 183, 175, 166, 158, 150, 141, 133, 125, 116, 108,
                               100, 91,  83,  75,  66,  58,  50,  41,  33,  25,  16,  8}));
  EXPECT_EQ(Heights(), Padded({0,   10,  22,  33,  44,  55,  66,  77,  88,  100, 110, 122, 133, 144,
                               155, 166, 177, 188, 200, 194, 188, 183, 177, 172, 166, 160, 155, 150,
                               144, 138, 133, 127, 122, 116, 110, 105, 100, 94,  88,  83,  77,  72,
                               66,  60,  55,  50,  44,  38,  33,  27,  22,  16,  10,  5}));
  EXPECT_EQ(app->peak, 300);
  // The limit of 500 on the same scale: 500 * 200 / 300 = 333, above the chart's 200.
  EXPECT_EQ(app->limitHeight, 333);
}

// Each drink gives 30000000 / (60 * 660) = 757, rising over 9 steps and falling over 90. They
// start at steps 0, 6 and 12. Step 7 is 588 + 84 = 672. At step 21 the third is at its full 757
// while the others have fallen to 656 and 706, which makes 2119.
TEST_F(CurveTest, ThreeDrinksFromEight) {
  Compute(kWoman60, {{1200, 30, 0}, {1230, 30, 0}, {1260, 30, 0}});
  const int32_t first25[] = {0,    84,   168,  252,  336,  420,  504,  672,  840,
                             1009, 1084, 1160, 1235, 1395, 1554, 1715, 1782, 1849,
                             1916, 1983, 2050, 2119, 2093, 2068, 2042};
  for (int k = 0; k < 25; ++k) EXPECT_EQ(app->samples[k], first25[k]) << "step " << k;
  EXPECT_EQ(app->peak, 2119);
  EXPECT_EQ(std::max_element(app->samples, app->samples + kCurveSteps) - app->samples, 21);
  EXPECT_EQ(app->heights[21], 200);
  EXPECT_EQ(app->limitHeight, 47);
  // Above the limit from step 6 to step 85, and only there.
  for (int k = 0; k < kCurveSteps; ++k) {
    // Compares two truth values, so a sample above the limit outside these steps fails just as one
    // below it inside them does.
    EXPECT_EQ(app->samples[k] > 500, k >= 6 && k <= 85) << "step " << k << ": " << app->samples[k];
  }
  EXPECT_EQ(app->samples[6], 504);
  EXPECT_EQ(app->samples[85], 503);
  EXPECT_EQ(app->samples[86], 478);
  EXPECT_EQ(app->samples[99], 150);
}

// The edges of the window and of the model, as the controls can enter them.
TEST_F(CurveTest, Edges) {
  const DrinkEntry kDefault = {735, 20, 1};  // d 300 for the man of 70 kg, 18 + 36 steps

  SCOPED_TRACE("a peak of exactly 500 and of 501");
  Compute({1, 40}, {{600, 15, 0}});  // 15000000 / 30000
  EXPECT_EQ(app->peak, 500);
  EXPECT_EQ(app->limitHeight, 200);
  Compute({1, 42}, {{600, 20, 1}});  // 20000000 / 39900
  EXPECT_EQ(app->peak, 501);
  // 500 * 200 / 501 = 199, the first value below the chart's top of 200.
  EXPECT_EQ(app->limitHeight, 199);

  {
    SCOPED_TRACE("a drink 15 minutes before the first: its steps from i = 3 on");
    // The window starts at the first drink in the list, not at the earliest. 720 / 5 - 735 / 5 =
    // -3, so at step 0 this drink is already at its own step 3.
    Curve meal = ContributionOfLast(kMan70, {kDefault, {720, 20, 1}});
    EXPECT_EQ(meal[0], (3 * 300) / 18);
    EXPECT_EQ(meal[14], (17 * 300) / 18);
    EXPECT_EQ(meal[15], 300);  // its first elimination step
    EXPECT_EQ(meal[50], 8);    // its last
    EXPECT_EQ(meal[51], 0);
    Curve noMeal = ContributionOfLast(kMan70, {kDefault, {720, 20, 0}});  // d 380
    EXPECT_EQ(noMeal[0], (3 * 380) / 9);
    EXPECT_EQ(noMeal[5], (8 * 380) / 9);
    EXPECT_EQ(noMeal[6], 380);
  }
  {
    SCOPED_TRACE("23:30, then 0:30: the second lies wholly before the window");
    // Times are not wrapped at midnight: 30 / 5 - 1410 / 5 = -276 steps, and the drink lasts only
    // 54.
    EXPECT_EQ(ContributionOfLast(kMan70, {{1410, 20, 1}, {30, 20, 1}}), Curve{});
  }
  {
    SCOPED_TRACE("a drink at step 98 adds d / a at step 99; at step 99 nothing");
    Curve at98 = ContributionOfLast(kMan70, {kDefault, {735 + 98 * 5, 20, 1}});
    EXPECT_EQ(at98, [] {
      Curve c{};
      c[99] = 300 / 18;
      return c;
    }());
    // Step 99 is the last one, and a drink adds 0 at its own step 0.
    EXPECT_EQ(ContributionOfLast(kMan70, {kDefault, {735 + 99 * 5, 20, 1}}), Curve{});
  }
  {
    SCOPED_TRACE("each time is divided by 5 before the subtraction");
    // 723 / 5 = 144 and 727 / 5 = 145, so 4 minutes apart make one step; 725 and 729 both give 145
    // and make none. Dividing the difference of 4 would give 0 in both cases.
    Curve alone = SamplesOf(kMan70, {{723, 20, 1}});
    Curve shifted{};
    std::copy(alone.begin(), alone.end() - 1, shifted.begin() + 1);
    EXPECT_EQ(ContributionOfLast(kMan70, {{723, 20, 1}, {727, 20, 1}}), shifted);  // 12:03, 12:07
    EXPECT_EQ(ContributionOfLast(kMan70, {{725, 20, 1}, {729, 20, 1}}), alone);    // 12:05, 12:09
  }
  {
    SCOPED_TRACE("withMeal 2 is without a meal, sex 2 is a woman");
    Compute(kMan70, {{735, 20, 2}});  // factor 750: d 380, 9 steps of absorption
    EXPECT_EQ(app->peak, 380);
    EXPECT_EQ(app->samples[8], (8 * 380) / 9);
    EXPECT_EQ(app->samples[9], 380);
    Compute({2, 70}, {{735, 20, 1}});  // factor 860: d 332
    EXPECT_EQ(app->peak, 332);
    EXPECT_EQ(app->samples[18], 332);
  }
  {
    SCOPED_TRACE("1 g for a woman of 200 kg without a meal: d 7, no elimination");
    Compute({0, 200}, {{600, 1, 0}});
    // d is 1000000 / (200 * 660) = 7 and the fall has 7 * 12 / 100 = 0 steps. The curve ends at
    // step 8 with 8 * 7 / 9 = 6 and never reaches 7, so the peak is 6.
    EXPECT_EQ(Samples(), Padded({0, 0, 1, 2, 3, 3, 4, 5, 6}));
    EXPECT_EQ(app->peak, 6);
    EXPECT_EQ(app->heights[8], 200);
  }
  {
    SCOPED_TRACE("sixteen drinks: all add up; only the first fixes the window");
    std::vector<DrinkEntry> evening;
    for (int i = 0; i < kMaxDrinks; ++i) evening.push_back({1080 + 20 * i, 10 + i, i % 2});
    Curve all = SamplesOf(kWoman60, evening);
    EXPECT_EQ(ContributionOfLast(kWoman60, evening), [&] {
      // The last drink alone, shifted to its step in the first drink's window.
      Curve alone = SamplesOf(kWoman60, {evening.back()});
      Curve c{};
      // The last drink is at 1380, so s = 276 - 216 = 60.
      const int s = evening.back().timeMinutes / 5 - evening.front().timeMinutes / 5;
      std::copy(alone.begin(), alone.end() - s, c.begin() + s);
      return c;
    }());
    // Keeps the first drink in place and turns the others round; the sum must not depend on their
    // order.
    std::reverse(evening.begin() + 1, evening.end());
    EXPECT_EQ(SamplesOf(kWoman60, evening), all);
    std::swap(evening[0], evening[1]);  // a later drink first: the window moves
    EXPECT_NE(SamplesOf(kWoman60, evening), all);
  }
}

// Values a hand-edited store or the weight buttons at their end can hold.
TEST_F(CurveTest, StoredValuesTheModelDoesNotCover) {
  {
    SCOPED_TRACE("a weight of 0 or less: no drink adds anything, no band");
    for (int32_t weight : {0, -1, -70, INT32_MIN}) {
      Compute({1, weight}, {{735, 20, 1}, {750, 200, 0}});
      EXPECT_EQ(Samples(), Curve{}) << weight;
      EXPECT_EQ(Heights(), Curve{}) << weight;
      EXPECT_EQ(app->peak, 0);
      // A limit at 200 or higher leaves no band on the chart. With a peak of 0 there is nothing to
      // scale by, so this also covers the division.
      EXPECT_GE(app->limitHeight, 200);
    }
  }
  {
    SCOPED_TRACE("only 0 g: a flat curve, no band");
    Compute(kMan70, {{735, 0, 1}, {800, 0, 0}});
    EXPECT_EQ(Heights(), Curve{});
    EXPECT_EQ(app->peak, 0);
    EXPECT_GE(app->limitHeight, 200);
  }
  {
    SCOPED_TRACE("200 g for a woman of 1 kg: the fall is exact beyond 32 bits");
    Compute({0, 1}, {{600, 200, 0}});  // d 303030, n 36363
    EXPECT_EQ(app->samples[9], 303030);
    EXPECT_EQ(app->samples[10], 303021);           // (36362 * 303030) / 36363
    EXPECT_EQ(app->samples[99], 302279);           // j = 90
    EXPECT_EQ(app->samples[8], (8 * 303030) / 9);  // absorption
    EXPECT_EQ(app->peak, 303030);
    EXPECT_EQ(app->heights[99], int32_t((302279LL * 200) / 303030));
  }
  {
    SCOPED_TRACE("2000000000 g: held to the largest height that sixteen can sum");
    // 2147483647 / 16 = 134217727, and sixteen of these make 2147483632, which still fits into 32
    // bits.
    constexpr int32_t kHeld = INT32_MAX / kMaxDrinks;
    Compute(kMan70, {{735, 2000000000, 0}});
    EXPECT_EQ(app->peak, kHeld);
    EXPECT_EQ(app->samples[9], kHeld);
    EXPECT_EQ(app->limitHeight, 0);
    std::vector<DrinkEntry> sixteen(kMaxDrinks, DrinkEntry{735, INT32_MAX, 0});
    Compute({1, 1}, sixteen);
    EXPECT_EQ(app->peak, kHeld * kMaxDrinks);
    EXPECT_EQ(app->heights[9], 200);
  }
  {
    SCOPED_TRACE("negative grams lower the samples; their heights stay on the floor");
    Compute(kMan70, {{735, 20, 1}, {735, -40, 1}});  // d -601: no elimination
    // 16 - 33 = -17: the division rounds toward zero, and the negative sample is kept while its
    // height becomes 0.
    EXPECT_EQ(app->samples[1], 16 + (1 * -601) / 18);
    EXPECT_EQ(app->samples[17], 283 + (17 * -601) / 18);
    EXPECT_EQ(app->samples[18], 300);
    EXPECT_EQ(app->heights[1], 0);
    EXPECT_EQ(app->peak, std::max(0, *std::max_element(app->samples, app->samples + kCurveSteps)));
    Compute(kMan70, {{735, -20, 1}});
    EXPECT_EQ(app->peak, 0);
    EXPECT_EQ(Heights(), Curve{});
  }
  {
    SCOPED_TRACE("a count outside 0 to 16 reads no more than the sixteen entries");
    // Sets the log directly, since Compute would refuse such a count. All sixteen entries are
    // alike and peak at the same step, so reading each of them once gives 16 * 300.
    std::fill(std::begin(app->drinks), std::end(app->drinks), DrinkEntry{735, 20, 1});
    app->sex = 1;
    app->weightKg = 70;
    app->drinkCount = 1000;
    app->ComputeCurve();
    EXPECT_EQ(app->peak, 16 * 300);
    app->drinkCount = kMaxDrinks;  // the log is saved when the test ends
  }
}

// Logs the controls can make, and a little beyond them: weights from 1 kg,
// negative grams, a meal value of 2, drinks before, in and after the window.
// The samples are the literal model's, and the heights each sample's share
// of the peak.
TEST_F(CurveTest, RandomLogsFollowTheModel) {
  // The fixed seed makes a failing round come up again in the next run.
  std::mt19937 random(20261222);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  for (int round = 0; round < 3000; ++round) {
    // Every sixteenth round takes a weight of 1 to 5 kg, which makes very high curves.
    const Person person = {pick(0, 2), round % 16 == 0 ? pick(1, 5) : pick(6, 250)};
    std::vector<DrinkEntry> drinks{size_t(pick(1, kMaxDrinks)), DrinkEntry{}};
    for (DrinkEntry& drink : drinks) {
      drink = {pick(-600, 1439 + 8 * 60), round % 4 == 0 ? pick(-300, 300) : pick(0, 200),
               pick(0, 2)};
    }
    SCOPED_TRACE(::testing::Message() << "round " << round);
    const std::vector<int64_t> literal =
        literal::Chart(testsupport::LogOf(person.sex, person.weightKg, drinks), kCurveSteps);
    Curve expected{};
    std::copy(literal.begin(), literal.end(), expected.begin());
    // Also leaves the heights of this log in the application, and they are compared below.
    ASSERT_EQ(SamplesOf(person, drinks), expected);
    const int64_t peak = std::max(0, *std::max_element(expected.begin(), expected.end()));
    Curve heights{};
    // With a peak of 0 the loop does not run, which avoids the division and expects flat heights.
    for (int k = 0; k < kCurveSteps && peak > 0; ++k) {
      heights[k] = int32_t(std::clamp<int64_t>((int64_t(expected[k]) * 200) / peak, 0, 200));
    }
    ASSERT_EQ(Heights(), heights);
  }
}

TEST_F(CurveTest, AnyStoredLogGivesAChartInRange) {
  std::mt19937 random(4711);
  const int32_t kHostile[] = {INT32_MIN,  INT32_MIN + 1, -1000000, -1,  0,    1,
                              2,          499,           500,      501, 1439, 1440,
                              2000000000, INT32_MAX - 1, INT32_MAX};
  // Half the values come from the table of extremes and edges, the other half from the whole
  // 32-bit range.
  auto any = [&] {
    if (random() % 2) return kHostile[random() % std::size(kHostile)];
    return int32_t(random());
  };
  auto small = [&] { return std::uniform_int_distribution<int32_t>(-300, 3000)(random); };
  auto field = [&] { return random() % 3 ? small() : any(); };
  for (int round = 0; round < 5000; ++round) {
    app->sex = field();
    // Three rounds in four use -2 to 8 kg, so weights without a result and very high curves both
    // come up often.
    app->weightKg = random() % 4 ? std::uniform_int_distribution<int32_t>(-2, 8)(random) : field();
    app->drinkCount = int32_t(random() % kMaxDrinks) + 1;
    // Fills the entries past drinkCount as well, so reading them by mistake would meet hostile
    // values.
    for (DrinkEntry& drink : app->drinks) drink = {field(), field(), field()};
    app->ComputeCurve();

    SCOPED_TRACE(::testing::Message()
                 << "round " << round << ", sex " << app->sex << ", weight " << app->weightKg);
    const int32_t highest = *std::max_element(app->samples, app->samples + kCurveSteps);
    // There is no expected curve here, only rules that hold for any log: the peak is the highest
    // sample but at least 0, and heights stay within 0 to 200.
    ASSERT_EQ(app->peak, std::max(0, highest));
    for (int k = 0; k < kCurveSteps; ++k) {
      ASSERT_GE(app->heights[k], 0) << k;
      ASSERT_LE(app->heights[k], 200) << k;
    }
    // Two arguments despite the spacing: the limit lies below the chart's top exactly when some
    // sample is above 500.
    ASSERT_EQ(app->limitHeight<200, highest> 500);
  }
}

}  // namespace
