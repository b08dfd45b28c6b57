// The layout and the taps: every tap case compares the whole drink log after
// the taps with the expected one, so a tap that changes anything it should
// not fails too.
#include <windows.h>

#include <gtest/gtest.h>

#include <platform/resources.h>

#include <atomic>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "estimator/TipsographApp.h"
#include "frame/gapikit.h"
#include "support/app_fixture.h"
#include "support/temp_config.h"

// The executable's resource table, made from the committed artwork.
extern const platform::ResourceModule kExecutableResources;

namespace {

// Records how the close button's quit request was made.
class TappedApp : public CTipsographApp {
 public:
  using CTipsographApp::CTipsographApp;

  // Counts the request, probes the lock and then hands over to the base class, so a case still
  // sees the application's own reaction in quitRequested. The probe needs a thread of its own:
  // try_lock by the thread that already holds a plain mutex is undefined, and a recursive mutex
  // would let its owner in and hide the mistake.
  HRESULT RequestQuit() override {
    ++quitCalls;
    // Another thread must be able to take the log's lock meanwhile: the
    // frame's own handling of a quit may wait for the render thread, which
    // takes it for every frame.
    std::thread other([this] {
      // A lock that was taken must be given back at once, or the next use of the log would block.
      lockFreeAtQuit = logLock.try_lock();
      if (lockFreeAtQuit) logLock.unlock();
    });
    // Joining makes the other thread's write to lockFreeAtQuit visible to the test, and a
    // std::thread destroyed while still joinable ends the process.
    other.join();
    return CTipsographApp::RequestQuit();
  }

  // Compared with exactly 1 for a case that closes, so one tap that asks twice fails as well.
  int quitCalls = 0;
  // Stays false until RequestQuit has run, so its value means something only after a quit.
  bool lockFreeAtQuit = false;
};

// Gives a fresh application on each call. The config is a local, so the pointer handed over is
// good only while the constructor runs.
std::unique_ptr<TappedApp> MakeApp() {
  FrameConfig config{};
  config.appName = u"Tipsograph";
  config.framesPerSecond = 20;
  return std::make_unique<TappedApp>(&config);
}

// A resource table without entries. The tap cases start the application with it, since they
// compare the log and need no images.
const platform::ResourceModule kNoResources = {nullptr, 0};

// The tests write a log as its drinks, then the person and the panel.
using Log = DrinkLog;
// Starts from kFirstStartLog, so whatever is not set here, the entries past drinkCount included,
// keeps its first-start value. The defaults are a man of 70 kg and an editor at 12:00 with 10 g
// and a meal. The loop does not check for room, so pass at most kMaxDrinks drinks.
Log L(const std::vector<DrinkEntry>& drinks, int32_t sex = 1, int32_t weightKg = 70,
      int32_t editTime = 720, int32_t editGrams = 10, int32_t editWithMeal = 1) {
  Log log = kFirstStartLog;
  log.drinkCount = 0;
  for (const DrinkEntry& drink : drinks) log.drinks[log.drinkCount++] = drink;
  log.sex = sex;
  log.weightKg = weightKg;
  log.editTime = editTime;
  log.editGrams = editGrams;
  log.editWithMeal = editWithMeal;
  return log;
}
// Copies only the drinkCount entries in use, in a form that L takes, so a case can keep a list and
// change the person and the editor.
std::vector<DrinkEntry> DrinksOf(const Log& log) {
  return {log.drinks, log.drinks + log.drinkCount};
}
// Does not check for room: the list must hold fewer than kMaxDrinks drinks. kSixteen is built up
// to exactly that limit.
void Append(Log& log, const DrinkEntry& drink) { log.drinks[log.drinkCount++] = drink; }
// Moves the later drinks down by one and keeps their order. For the last drink the copied range is
// empty and only the count drops. The index must lie below drinkCount.
void EraseAt(Log& log, int at) {
  std::copy(log.drinks + at + 1, log.drinks + log.drinkCount, log.drinks + at);
  --log.drinkCount;
}

// Replaces the whole log directly, so a case can start from values that the controls would never
// let in, such as a weight of 250 or INT32_MIN grams.
void Put(CTipsographApp& app, const Log& log) { app.Log() = log; }

// Returns a copy, which later taps on the application cannot change.
Log Take(const CTipsographApp& app) { return app.Log(); }

// Takes the log by value, so the change works on a copy and shared constants such as kThree stay
// as they are for the other cases.
Log With(Log log, const std::function<void(Log&)>& change) {
  change(log);
  return log;
}

// Points well inside each control.
constexpr POINT kMale = {7, 10};
// Only 7 pixels right of the border at x = 15 between the two figures; the border itself has its
// own cases at (15, 10) and (30, 10).
constexpr POINT kFemale = {22, 10};
constexpr POINT kWeightUp = {108, 5};
constexpr POINT kWeightDown = {108, 16};
constexpr POINT kReset = {189, 12};
constexpr POINT kClose = {228, 12};
constexpr POINT kTimeUp = {183, 248};
constexpr POINT kTimeDown = {195, 248};
constexpr POINT kGramsUp = {183, 270};
constexpr POINT kGramsDown = {195, 270};
constexpr POINT kMeal = {221, 255};
constexpr POINT kAdd = {171, 309};

POINT DeleteIcon(int row) {
  return {1 + 80 * (row / 8) + 3, 244 + 9 * (row % 8) + 3};
}
// The edit icon adjoins the delete icon 8 pixels to its right, hence 11 instead of 3. Row 15 gives
// (92, 310). Rows past the end of the list give valid points too, which the cases use to tap where
// no drink is.
POINT EditIcon(int row) {
  return {1 + 80 * (row / 8) + 11, 244 + 9 * (row % 8) + 3};
}

// These logs are built at run time and each uses earlier ones. Objects in one file are initialized
// in the order they are defined, so kFive must stay above kEight, kEight above kSixteen, and all
// of them above kTapCases.
const Log kThree = L({{600, 10, 1}, {615, 20, 0}, {630, 30, 1}});
const Log kFive = L({{600, 10, 1}, {615, 11, 0}, {630, 12, 1}, {645, 13, 0}, {660, 14, 2}});
// Eight drinks fill the left column exactly. The last one, {720, 3, 0}, sits in row 7, and the row
// 7 edit case expects its values in the editor.
const Log kEight = With(kFive, [](Log& l) {
  for (const DrinkEntry& drink : {DrinkEntry{700, 1, 1}, {710, 2, 1}, {720, 3, 0}}) Append(l, drink);
});
// Fills the list to its limit, with rows 8 to 15 in the right column. The times 800 to 807 differ,
// so removing the wrong row would show.
const Log kSixteen = With(kEight, [](Log& l) {
  for (int i = 0; i < 8; ++i) Append(l, {800 + i, 5, 1});
});

// One case: the log put into a fresh application, the taps in order, and the whole log expected
// after the last of them. With quits set, the taps together must make exactly one quit request;
// otherwise none.
struct TapCase {
  const char* name;
  Log before;
  std::vector<POINT> taps;
  Log after;
  bool quits = false;
};

// A time button moves by 15 minutes and then wraps by 1440: 1430 + 15 = 1445 becomes 5, and 10 -
// 15 = -5 becomes 1435. Only one day is added or taken off, so INT32_MAX going up ends at
// INT32_MAX - 1425 and stays far outside the day. Weight and grams are clamped in the direction of
// the step only: 250 kg going up drops to 200, but going down it becomes 249 and then 248.
const TapCase kTapCases[] = {
    // The editor's time wraps at midnight both ways.
    {"time up 23:50",
     With(kThree, [](Log& l) { l.editTime = 1430; }),
     {kTimeUp},
     With(kThree, [](Log& l) { l.editTime = 5; })},
    {"time down 0:00",
     With(kThree, [](Log& l) { l.editTime = 0; }),
     {kTimeDown},
     With(kThree, [](Log& l) { l.editTime = 1425; })},
    {"time down 0:10",
     With(kThree, [](Log& l) { l.editTime = 10; }),
     {kTimeDown},
     With(kThree, [](Log& l) { l.editTime = 1435; })},
    {"time up 23:45",
     With(kThree, [](Log& l) { l.editTime = 1425; }),
     {kTimeUp},
     With(kThree, [](Log& l) { l.editTime = 0; })},
    {"time up 12:00", kThree, {kTimeUp}, With(kThree, [](Log& l) { l.editTime = 735; })},

    // Adding keeps the time going past midnight; the next step wraps it.
    {"add at 23:55",
     With(kThree, [](Log& l) { l.editTime = 1435; }),
     {kAdd},
     With(kThree,
          [](Log& l) {
            // The drink gets the editor's values from before the step; only then does the editor
            // move on.
            Append(l, {1435, 10, 1});
            // 1435 + 15 = 1450 is not wrapped, so a drink added next still counts as later than
            // this one instead of falling at 0:10 of the same day.
            l.editTime = 1450;
          })},
    {"add at 23:55, time up",
     With(kThree, [](Log& l) { l.editTime = 1435; }),
     {kAdd, kTimeUp},
     With(kThree,
          [](Log& l) {
            Append(l, {1435, 10, 1});
            // Add leaves 1450, and the step up makes it 1465, which wraps to 25.
            l.editTime = 25;
          })},
    {"add at 23:55, time down",
     With(kThree, [](Log& l) { l.editTime = 1435; }),
     {kAdd, kTimeDown},
     With(kThree,
          [](Log& l) {
            Append(l, {1435, 10, 1});
            // 1450 - 15 = 1435 already lies inside the day, so nothing is wrapped.
            l.editTime = 1435;
          })},
    {"add the editor's drink to an empty list",
     L({}, 1, 70, 600, 25, 0),
     {kAdd},
     L({{600, 25, 0}}, 1, 70, 615, 25, 0)},
    {"add with sixteen drinks",
     With(kSixteen, [](Log& l) { l.editTime = 900; }),
     {kAdd},
     With(kSixteen, [](Log& l) { l.editTime = 900; })},

    // Edit takes the drink out into the editor; delete only takes it out.
    {"edit the third of five",
     kFive,
     {EditIcon(2)},
     L({{600, 10, 1}, {615, 11, 0}, {645, 13, 0}, {660, 14, 2}}, 1, 70, 630, 12, 1)},
    {"edit the last of five",
     kFive,
     {EditIcon(4)},
     L({{600, 10, 1}, {615, 11, 0}, {630, 12, 1}, {645, 13, 0}}, 1, 70, 660, 14, 2)},
    {"delete the third of five",
     kFive,
     {DeleteIcon(2)},
     L({{600, 10, 1}, {615, 11, 0}, {645, 13, 0}, {660, 14, 2}})},
    {"delete the last of five",
     kFive,
     {DeleteIcon(4)},
     L({{600, 10, 1}, {615, 11, 0}, {630, 12, 1}, {645, 13, 0}})},
    {"delete the first", kThree, {DeleteIcon(0)}, L({{615, 20, 0}, {630, 30, 1}})},
    {"rows beyond the list",
     kThree,
     {DeleteIcon(3), EditIcon(3), DeleteIcon(7), DeleteIcon(8), EditIcon(15)},
     kThree},
    {"the right column's first row",
     kSixteen,
     {DeleteIcon(8)},
     With(kSixteen, [](Log& l) { EraseAt(l, 8); })},
    {"row 7 at its top", kEight, {{4, 307}}, With(kEight, [](Log& l) { --l.drinkCount; })},
    {"row 7 edit at its bottom row",
     kEight,
     {{16, 314}},
     With(kEight,
          [](Log& l) {
            // The point (16, 314) is the last pixel of the icon, because the right edge 17 and the
            // bottom edge 315 are exclusive. Row 7 holds the last drink, so no other entry moves;
            // its values go into the editor below.
            --l.drinkCount;
            l.editTime = 720;
            l.editGrams = 3;
            l.editWithMeal = 0;
          })},
    {"below row 7", kEight, {{4, 315}, {16, 316}}, kEight},
    {"between rows 6 and 7", kEight, {{4, 306}}, kEight},

    // The figures change the sex only from the other one.
    {"male while male", kThree, {kMale}, kThree},
    {"female while female",
     With(kThree, [](Log& l) { l.sex = 0; }),
     {kFemale},
     With(kThree, [](Log& l) { l.sex = 0; })},
    {"male while female", With(kThree, [](Log& l) { l.sex = 0; }), {kMale}, kThree},
    {"female while male", kThree, {kFemale}, With(kThree, [](Log& l) { l.sex = 0; })},
    {"figures with a stored sex of 2",
     With(kThree, [](Log& l) { l.sex = 2; }),
     {kMale, kFemale},
     With(kThree, [](Log& l) { l.sex = 2; })},
    {"reset makes a stored sex of 2 male",
     With(kThree, [](Log& l) { l.sex = 2; }),
     {kReset},
     L({}, 1, 70, 720, 10, 1)},
    {"(15, 10) is the woman", kThree, {{15, 10}}, With(kThree, [](Log& l) { l.sex = 0; })},
    {"(30, 10) is neither figure", kThree, {{30, 10}}, kThree},
    {"(30, 10) is neither figure, female",
     With(kThree, [](Log& l) { l.sex = 0; }),
     {{30, 10}},
     With(kThree, [](Log& l) { l.sex = 0; })},

    // Grams and weight stop at their bounds.
    {"grams up at 200",
     With(kThree, [](Log& l) { l.editGrams = 200; }),
     {kGramsUp},
     With(kThree, [](Log& l) { l.editGrams = 200; })},
    {"grams up at 199",
     With(kThree, [](Log& l) { l.editGrams = 199; }),
     {kGramsUp},
     With(kThree, [](Log& l) { l.editGrams = 200; })},
    {"grams down at 0",
     With(kThree, [](Log& l) { l.editGrams = 0; }),
     {kGramsDown},
     With(kThree, [](Log& l) { l.editGrams = 0; })},
    {"grams down at 1",
     With(kThree, [](Log& l) { l.editGrams = 1; }),
     {kGramsDown},
     With(kThree, [](Log& l) { l.editGrams = 0; })},
    {"weight up at 200",
     With(kThree, [](Log& l) { l.weightKg = 200; }),
     {kWeightUp},
     With(kThree, [](Log& l) { l.weightKg = 200; })},
    {"weight down at 0",
     With(kThree, [](Log& l) { l.weightKg = 0; }),
     {kWeightDown},
     With(kThree, [](Log& l) { l.weightKg = 0; })},
    {"weight up and down",
     kThree,
     {kWeightUp, kWeightUp, kWeightDown},
     With(kThree, [](Log& l) { l.weightKg = 71; })},
    {"stored weight 250, up",
     With(kThree, [](Log& l) { l.weightKg = 250; }),
     {kWeightUp},
     With(kThree, [](Log& l) { l.weightKg = 200; })},
    {"stored weight 250, down twice",
     With(kThree, [](Log& l) { l.weightKg = 250; }),
     {kWeightDown, kWeightDown},
     With(kThree, [](Log& l) { l.weightKg = 248; })},

    // Loaded values at the ends of the range step without overflowing.
    {"largest weight, up",
     With(kThree, [](Log& l) { l.weightKg = INT32_MAX; }),
     {kWeightUp},
     With(kThree, [](Log& l) { l.weightKg = 200; })},
    {"smallest weight, down",
     With(kThree, [](Log& l) { l.weightKg = INT32_MIN; }),
     {kWeightDown},
     With(kThree, [](Log& l) { l.weightKg = 0; })},
    {"extreme grams",
     With(kThree, [](Log& l) { l.editGrams = INT32_MIN; }),
     {kGramsUp},
     With(kThree, [](Log& l) { l.editGrams = INT32_MIN + 1; })},
    {"largest time, up",
     With(kThree, [](Log& l) { l.editTime = INT32_MAX; }),
     {kTimeUp},
     With(kThree, [](Log& l) { l.editTime = INT32_MAX - 1425; })},
    {"smallest time, down",
     With(kThree, [](Log& l) { l.editTime = INT32_MIN; }),
     {kTimeDown},
     With(kThree, [](Log& l) { l.editTime = INT32_MIN + 1425; })},
    {"add at the largest time",
     With(kThree, [](Log& l) { l.editTime = INT32_MAX; }),
     {kAdd},
     With(kThree,
          [](Log& l) {
            // The drink is stored with the largest time unchanged. Adding 15 would overflow, so
            // the editor's time is held where it is.
            Append(l, {INT32_MAX, 10, 1});
            l.editTime = INT32_MAX;
          })},

    // The meal toggle.
    {"meal off", kThree, {kMeal}, With(kThree, [](Log& l) { l.editWithMeal = 0; })},
    {"meal on", With(kThree, [](Log& l) { l.editWithMeal = 0; }), {kMeal}, kThree},
    {"meal from 2", With(kThree, [](Log& l) { l.editWithMeal = 2; }), {kMeal}, kThree},

    // Reset clears the person and the list and keeps the editor's time.
    {"reset", L(DrinksOf(kFive), 0, 95, 1000, 40, 0), {kReset}, L({}, 1, 70, 1000, 10, 1)},
    {"(216, 5) is the close button",
     L(DrinksOf(kFive), 0, 95, 1000, 40, 0),
     {{216, 5}},
     L(DrinksOf(kFive), 0, 95, 1000, 40, 0),
     true},
    {"close, then the controls still work",
     kThree,
     {kClose, kWeightUp},
     With(kThree, [](Log& l) { l.weightKg = 71; }),
     true},
    {"nowhere",
     kThree,
     {{150, 10}, {100, 100}, {-1, -1}, {240, 320}, {INT32_MIN, INT32_MAX}},
     kThree},
};

// Members are destroyed in reverse order, so the application goes first and the folder it saves
// into still exists then. Swapping the two members would break that.
class ControlsTest : public ::testing::Test {
 protected:
  testsupport::TempConfigHome home;  // first: the application saves into it
  std::unique_ptr<TappedApp> app = MakeApp();

  // A failed assertion here keeps the test body from running. Starting without any resources must
  // still succeed.
  void SetUp() override {
    ASSERT_EQ(app->OnCreateSurfaces(nullptr, platform::InstanceOf(kNoResources)), 0);
  }
};

// Each case gets its own application, but they share one temporary home, where an earlier case may
// have left its saved log. Put therefore comes after OnCreateSurfaces and overwrites the whole
// log, so that nothing but the case's own start state counts.
TEST_F(ControlsTest, Taps) {
  for (const TapCase& c : kTapCases) {
    SCOPED_TRACE(c.name);
    auto tapped = MakeApp();
    ASSERT_EQ(tapped->OnCreateSurfaces(nullptr, platform::InstanceOf(kNoResources)), 0);
    Put(*tapped, c.before);
    // Every tap must return 0, also one that hits nothing. The log is not looked at between taps,
    // so a case with several taps shows only their joint effect.
    for (POINT p : c.taps) EXPECT_EQ(tapped->OnStylusDown(p.x, p.y), 0);
    EXPECT_EQ(Take(*tapped), c.after);
    // quitRequested is the application's own state and quitCalls is the count kept by TappedApp.
    // Checking both shows that the tap went through RequestQuit and that the request arrived.
    EXPECT_EQ(tapped->quitRequested.load(), c.quits ? 1 : 0);
    EXPECT_EQ(tapped->quitCalls, c.quits ? 1 : 0);
    // Without a quit the probe never ran and the flag is still false, so it must not be checked.
    if (c.quits) {
      EXPECT_TRUE(tapped->lockFreeAtQuit) << "RequestQuit ran under the log's lock";
    }
  }
}

// A rectangle with the name that failure messages show for it.
struct Named {
  const char* name;
  RECT rect;
};

// The right and bottom edges are exclusive, so rectangles that only touch do not overlap:
// maleButton ends at x = 15 where femaleButton starts, and 15 < 15 is false.
bool Overlap(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

TEST_F(ControlsTest, Rectangles) {
  // Written out as plain numbers, not computed, so a slip in a layout formula cannot repeat itself
  // here.
  const Named expected[] = {
      {"maleButton", {0, 0, 15, 22}},          {"femaleButton", {15, 0, 30, 22}},
      {"weightUp", {103, 2, 114, 11}},         {"weightDown", {103, 12, 114, 21}},
      {"resetButton", {162, 0, 216, 24}},      {"closeButton", {216, 0, 240, 24}},
      {"timeUp", {178, 240, 189, 257}},        {"timeDown", {190, 240, 201, 257}},
      {"gramsUp", {178, 261, 189, 278}},       {"gramsDown", {190, 261, 201, 278}},
      {"mealToggle", {206, 239, 238, 271}},    {"addButton", {164, 301, 180, 317}},
      {"spriteDelete", {1, 1, 9, 9}},          {"spriteEdit", {10, 1, 18, 9}},
      {"spriteMeal", {19, 1, 27, 9}},          {"spritePlate", {1, 10, 33, 42}},
      {"spriteMaleSelected", {37, 1, 67, 24}}, {"spriteFemaleSelected", {68, 1, 98, 24}},
      {"rowDelete[0]", {1, 244, 9, 252}},      {"rowEdit[0]", {9, 244, 17, 252}},
      {"rowDelete[7]", {1, 307, 9, 315}},      {"rowEdit[7]", {9, 307, 17, 315}},
      {"rowDelete[8]", {81, 244, 89, 252}},    {"rowEdit[8]", {89, 244, 97, 252}},
      {"rowDelete[15]", {81, 307, 89, 315}},   {"rowEdit[15]", {89, 307, 97, 315}},
  };
  const Named actual[] = {
      {"maleButton", app->maleButton},
      {"femaleButton", app->femaleButton},
      {"weightUp", app->weightUp},
      {"weightDown", app->weightDown},
      {"resetButton", app->resetButton},
      {"closeButton", app->closeButton},
      {"timeUp", app->timeUp},
      {"timeDown", app->timeDown},
      {"gramsUp", app->gramsUp},
      {"gramsDown", app->gramsDown},
      {"mealToggle", app->mealToggle},
      {"addButton", app->addButton},
      {"spriteDelete", app->spriteDelete},
      {"spriteEdit", app->spriteEdit},
      {"spriteMeal", app->spriteMeal},
      {"spritePlate", app->spritePlate},
      {"spriteMaleSelected", app->spriteMaleSelected},
      {"spriteFemaleSelected", app->spriteFemaleSelected},
      {"rowDelete[0]", app->rowDelete[0]},
      {"rowEdit[0]", app->rowEdit[0]},
      {"rowDelete[7]", app->rowDelete[7]},
      {"rowEdit[7]", app->rowEdit[7]},
      {"rowDelete[8]", app->rowDelete[8]},
      {"rowEdit[8]", app->rowEdit[8]},
      {"rowDelete[15]", app->rowDelete[15]},
      {"rowEdit[15]", app->rowEdit[15]},
  };
  // Only the number of entries is checked. The loop pairs them by index and takes the name from
  // expected, so both lists must keep the same order.
  static_assert(std::size(expected) == std::size(actual));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(actual[i].rect.left, expected[i].rect.left);
    EXPECT_EQ(actual[i].rect.top, expected[i].rect.top);
    EXPECT_EQ(actual[i].rect.right, expected[i].rect.right);
    EXPECT_EQ(actual[i].rect.bottom, expected[i].rect.bottom);
  }

  // Each row's icons where the list draws them: text line at 240 + 9 *
  // line, icons four rows lower, delete at the column's x, edit 8 right.
  std::vector<Named> screen(actual, actual + 12);
  // screen begins with the first twelve entries of actual, maleButton to addButton. The sprites
  // that follow are left out, because spriteDelete near (1, 1) would count as lying on maleButton.
  // A new control has to go before the sprites, with the 12 raised, or the overlap check misses
  // it.
  for (int k = 0; k < kMaxDrinks; ++k) {
    const LONG x = 1 + 80 * (k / 8), y = 240 + 9 * (k % 8) + 4;
    SCOPED_TRACE("row " + std::to_string(k));
    EXPECT_EQ(app->rowDelete[k].left, x);
    EXPECT_EQ(app->rowDelete[k].top, y);
    EXPECT_EQ(app->rowDelete[k].right, x + 8);
    EXPECT_EQ(app->rowDelete[k].bottom, y + 8);
    EXPECT_EQ(app->rowEdit[k].left, x + 8);
    EXPECT_EQ(app->rowEdit[k].top, y);
    EXPECT_EQ(app->rowEdit[k].right, x + 16);
    EXPECT_EQ(app->rowEdit[k].bottom, y + 8);
    // With both icons of all sixteen rows, also those without a drink, the pair check below covers
    // 12 + 32 = 44 rectangles.
    screen.push_back({"rowDelete", app->rowDelete[k]});
    screen.push_back({"rowEdit", app->rowEdit[k]});
  }
  // No tap can reach two controls.
  for (size_t i = 0; i < screen.size(); ++i)
    for (size_t j = i + 1; j < screen.size(); ++j)
      EXPECT_FALSE(Overlap(screen[i].rect, screen[j].rect))
          << screen[i].name << " #" << i << " and " << screen[j].name << " #" << j;
}

// Images that do not load: the start goes on and frames still draw.
TEST_F(ControlsTest, DamagedOrMissingArtwork) {
  // Lacks the GIF signature, so it cannot be taken for an image at all.
  static const uint8_t kNotAGif[] = {'P', 'N', 'G', 0, 1, 2, 3};
  // A GIF header promising a 240x320 image whose data never comes.
  static const uint8_t kTruncated[] = {'G', 'I', 'F', '8', '9', 'a', 240, 0, 64, 1, 0x80, 0, 0};
  const platform::ResourceEntry notGif[] = {
      {0, u"GIF", 106, nullptr, kNotAGif, sizeof kNotAGif},
      {0, u"GIF", 120, nullptr, kNotAGif, sizeof kNotAGif},
      {0, u"GIF", 123, nullptr, kNotAGif, sizeof kNotAGif},
  };
  // The third entry has a valid pointer but a size of 0, which covers an empty resource next to
  // the two cut-off ones.
  const platform::ResourceEntry truncated[] = {
      {0, u"GIF", 106, nullptr, kTruncated, sizeof kTruncated},
      {0, u"GIF", 120, nullptr, kTruncated, sizeof kTruncated},
      {0, u"GIF", 123, nullptr, kTruncated, 0},
  };
  const platform::ResourceModule modules[] = {
      kNoResources, {notGif, std::size(notGif)}, {truncated, std::size(truncated)}};
  for (const platform::ResourceModule& module : modules) {
    SCOPED_TRACE(module.count);
    auto broken = MakeApp();
    EXPECT_EQ(broken->OnCreateSurfaces(nullptr, platform::InstanceOf(module)), 0);
    // A width of 0 stands for a surface without an image; creation as a whole still reported
    // success above.
    EXPECT_EQ(broken->background.GetWidth(), 0u);
    EXPECT_EQ(broken->sprites.GetWidth(), 0u);
    EXPECT_EQ(broken->font.GetWidth(), 0u);
    EXPECT_EQ(broken->closeButton.left, 216);  // the layout does not depend on the images
    EXPECT_EQ(broken->rowEdit[15].top, 307);

    CGapiSurface screen;
    ASSERT_GE(screen.CreateSurface(240, 320), 0);
    // Draws once before and once after a tap on Add, so a log that has just changed is drawn
    // without artwork too.
    EXPECT_EQ(broken->OnFrame(&screen, 0), 0);
    broken->OnStylusDown(kAdd.x, kAdd.y);
    EXPECT_EQ(broken->OnFrame(&screen, 0), 0);
  }
}

// A mode change re-creates the artwork on the render thread while taps
// keep coming on the main thread.
TEST_F(ControlsTest, SurfacesCanBeCreatedAgainWhileTapsComeIn) {
  const HINSTANCE artwork = platform::InstanceOf(kExecutableResources);
  // SetUp has already created the surfaces without resources, so this call is itself a second
  // creation, now with the real images.
  ASSERT_EQ(app->OnCreateSurfaces(nullptr, artwork), 0);
  CGapiSurface screen;
  ASSERT_GE(screen.CreateSurface(240, 320), 0);
  LONG before = 0;
  // Keeps what DrawTextW reports for a fixed text with the freshly loaded font. It must be above
  // 0, or the comparison at the end could pass with two zeros.
  screen.DrawTextW(0, 0, u"12:00", &app->font, GDDRAWTEXT_LEFT, nullptr, &before);
  ASSERT_GT(before, 0);

  std::atomic<bool> done{false};
  std::thread render([&] {
    for (int i = 0; i < 20; ++i) {
      // These must stay EXPECT: a failing ASSERT would return from the lambda before done is set,
      // and the loop on the main thread would never end.
      EXPECT_EQ(app->OnCreateSurfaces(nullptr, artwork), 0);
      EXPECT_EQ(app->OnFrame(&screen, 0), 0);
    }
    done = true;
  });
  int taps = 0;
  while (!done) {
    // Up and then down takes the weight from 70 to 71 and back, so the result does not depend on
    // how many rounds fit in. A tap lost during a re-creation would leave another weight.
    app->OnStylusDown(kWeightUp.x, kWeightUp.y);
    app->OnStylusDown(kWeightDown.x, kWeightDown.y);
    ++taps;
  }
  // The surfaces are read below without a lock, which is allowed only once the render thread has
  // ended.
  render.join();
  // Had the render thread finished before the first round, no tap would have met a re-creation and
  // the test would show nothing.
  EXPECT_GT(taps, 0);
  EXPECT_EQ(app->weightKg, 70);

  EXPECT_EQ(app->background.GetWidth(), 240u);
  EXPECT_EQ(app->background.GetHeight(), 320u);
  EXPECT_EQ(app->sprites.GetWidth(), 100u);
  EXPECT_EQ(app->sprites.GetHeight(), 43u);
  LONG after = 0;
  screen.DrawTextW(0, 0, u"12:00", &app->font, GDDRAWTEXT_LEFT, nullptr, &after);
  EXPECT_EQ(after, before);
}

}  // namespace
