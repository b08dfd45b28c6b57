// The web program's watcher of the drink log: a line for the page only when
// the report it gives has changed, and it is the report's line for that
// log; the log saved into the settings store as it changes, and the panel
// kept in the page's storage and given back at the next start. The page's
// side is recorded here.
#include <windows.h>

#include <gtest/gtest.h>
#include <web/web_page.h>

#include <nlohmann/json.hpp>

#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "ReportFormat.h"
#include "estimator/LogWatch.h"
#include "estimator/Report.h"
#include "estimator/ScreenLayout.h"
#include "estimator/TipsographApp.h"
#include "support/app_fixture.h"
#include "settings/Settings.h"
#include "support/temp_config.h"
#include "watch/description.h"
#include "watch/page_requests.h"

namespace {

std::vector<std::string> g_shown;
std::vector<int32_t> g_numbers;  // the last log in numbers
struct Panel {
  int32_t time, grams, meal;
  bool operator==(const Panel&) const = default;
};
std::vector<Panel> g_panels;  // what the page was given to keep
bool g_havePanel = false;     // what it gives back
Panel g_panel{};
std::deque<platform::web::PageRequest> g_requests;  // the page's, not yet taken
bool g_haveLimit = false;  // the limit the page kept
int32_t g_limit = 0;

}  // namespace

namespace platform::web {
void ShowBesideScreen(const char* utf8) {
  g_shown.push_back(utf8);
}
void ShowLog(const int32_t* values, int count) {
  g_numbers.assign(values, values + count);
}
void KeepPanel(int32_t time, int32_t grams, int32_t meal) {
  g_panels.push_back({time, grams, meal});
}
bool KeptPanel(int32_t* time, int32_t* grams, int32_t* meal) {
  if (!g_havePanel) return false;
  *time = g_panel.time;
  *grams = g_panel.grams;
  *meal = g_panel.meal;
  return true;
}
bool TakePageRequest(PageRequest* request) {
  if (g_requests.empty()) return false;
  *request = g_requests.front();
  g_requests.pop_front();
  return true;
}
bool KeptLimit(int32_t* limit) {
  if (!g_haveLimit) return false;
  *limit = g_limit;
  return true;
}
}  // namespace platform::web

namespace {

class WebWatchTest : public ::testing::Test {
 protected:
  // The watcher remembers the last log it saw, whichever test gave it, and
  // saves what changed into this test's own store.
  void SetUp() override {
    g_havePanel = false;
    g_haveLimit = false;
    g_requests.clear();
    DrinkLog unlike = testsupport::LogOf(0, -12345, {});
    StartWatching(&unlike);
    WatchLog(unlike);
    g_shown.clear();
    g_panels.clear();
  }

  // The log that the settings store holds now.
  static DrinkLog Stored() {
    RegFlushKey(HKEY_CURRENT_USER);
    return LoadDrinkLog([](const char* name, char* buffer) {
      return ReadSetting(name, buffer, "Tipsograph") != 0;
    });
  }

  testsupport::TempConfigHome home_;
};

TEST_F(WebWatchTest, ALineOnlyWhenTheReportChanges) {
  DrinkLog log = testsupport::LogOf(0, 60, {{1200, 30, 0}, {1230, 30, 0}, {1260, 30, 0}});
  struct Step {
    const char* what;
    void (*change)(DrinkLog*);
    bool shown;
  };
  const Step steps[] = {
      {"the first log", [](DrinkLog*) {}, true},
      {"the same log again", [](DrinkLog*) {}, false},
      {"the panel's next drink", [](DrinkLog* l) {
         l->editTime += 15;
         l->editGrams = 40;
         l->editWithMeal = 0;
       }, false},
      {"a drink past the count", [](DrinkLog* l) { l->drinks[5] = {700, 99, 1}; }, false},
      {"the weight", [](DrinkLog* l) { l->weightKg = 59; }, true},
      {"the sex", [](DrinkLog* l) { l->sex = 1; }, true},
      {"a drink's meal", [](DrinkLog* l) { l->drinks[1].withMeal = 1; }, true},
      {"a drink's grams", [](DrinkLog* l) { l->drinks[2].grams = 12; }, true},
      {"a drink's time", [](DrinkLog* l) { l->drinks[0].timeMinutes = 1185; }, true},
      {"a drink more", [](DrinkLog* l) { l->drinkCount = 4; l->drinks[3] = {1290, 10, 1}; },
       true},
      {"the limit", [](DrinkLog* l) { l->limit = 200; }, true},
      {"no drinks", [](DrinkLog* l) { l->drinkCount = 0; }, true},
      {"still none, other drinks behind the count", [](DrinkLog* l) { l->drinks[0].grams = 1; },
       false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change(&log);
    const size_t before = g_shown.size();
    WatchLog(log);
    ASSERT_EQ(g_shown.size(), before + (step.shown ? 1 : 0));
    if (step.shown) {
      EXPECT_EQ(g_shown.back(), ReportLine(ReportCurve(log)));
    }
  }
  EXPECT_EQ(g_shown.back(), "No drinks logged.");
}

// The application hands every frame's copy of its log to the watcher.
TEST_F(WebWatchTest, TheFramesCopyOfTheLogReachesIt) {
  auto app = testsupport::MakeApp();
  app->SnapshotLog();
  ASSERT_EQ(g_shown.size(), 1u);
  EXPECT_EQ(g_shown[0], "Never above 0.5 g/L; at zero from 16:45.");  // the default drink

  app->SnapshotLog();
  EXPECT_EQ(g_shown.size(), 1u);
  {
    std::lock_guard<std::mutex> hold(app->logLock);
    app->drinks[1] = {750, 40, 0};
    app->drinkCount = 2;
  }
  app->SnapshotLog();
  ASSERT_EQ(g_shown.size(), 2u);
  // 40 g at 12:30 after the default drink: 9132 twelfths join the pool at
  // step 12, and 8532 + 3600 at step 18 are under 6000 after 62 more steps
  // and empty after 122.
  EXPECT_EQ(g_shown[1],
            "Under 0.5 g/L from 18:55, at zero from 23:55. The chart lets each drink fade on "
            "its own.");
}

// Each change of what is stored is in the store at once, without the
// program's end; the panel alone goes to the page's storage, once a change.
TEST_F(WebWatchTest, TheStoreAndThePanelFollowTheLog) {
  DrinkLog log = testsupport::LogOf(0, 60, {{1260, 20, 0}, {1290, 30, 1}, {1320, 10, 0}});
  StartWatching(&log);
  EXPECT_TRUE(g_panels.empty());
  struct Step {
    const char* what;
    void (*change)(DrinkLog*);
    bool saved;
    bool kept;
  };
  const Step steps[] = {
      {"the log as started", [](DrinkLog*) {}, false, false},
      {"the pencil of 21:30", [](DrinkLog* l) {
         l->editTime = 1290;
         l->editGrams = 30;
         l->editWithMeal = 1;
         l->drinks[1] = l->drinks[2];
         l->drinkCount = 2;
       }, true, true},
      {"the same again", [](DrinkLog*) {}, false, false},
      {"the panel's grams", [](DrinkLog* l) { l->editGrams = 31; }, false, true},
      {"the weight", [](DrinkLog* l) { l->weightKg = 61; }, true, false},
      {"the sex", [](DrinkLog* l) { l->sex = 1; }, true, false},
      {"a drink past the count", [](DrinkLog* l) { l->drinks[9] = {1, 2, 3}; }, false, false},
      {"no drinks", [](DrinkLog* l) { l->drinkCount = 0; }, true, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const DrinkLog before = Stored();
    step.change(&log);
    const size_t kept = g_panels.size();
    WatchLog(log);
    const DrinkLog stored = Stored();
    if (step.saved) {
      EXPECT_EQ(stored.drinkCount, log.drinkCount);
      for (int i = 0; i < log.drinkCount; ++i) {
        EXPECT_EQ(stored.drinks[i].timeMinutes, log.drinks[i].timeMinutes);
        EXPECT_EQ(stored.drinks[i].grams, log.drinks[i].grams);
        EXPECT_EQ(stored.drinks[i].withMeal, log.drinks[i].withMeal);
      }
      EXPECT_EQ(stored.weightKg, log.weightKg);
      EXPECT_EQ(stored.sex, log.sex);
    } else {
      EXPECT_EQ(std::memcmp(&stored, &before, sizeof stored), 0);
    }
    ASSERT_EQ(g_panels.size(), kept + (step.kept ? 1 : 0));
    if (step.kept) {
      EXPECT_EQ(g_panels.back(), (Panel{log.editTime, log.editGrams, log.editWithMeal}));
    }
  }
}

// The page reads the log's numbers by the names the program's description
// gives them, and tells whether the store holds the log by the settings the
// description names: both are what the program has and stores.
TEST_F(WebWatchTest, TheDescriptionNamesTheNumbersAndTheStoredValues) {
  const nlohmann::json description = nlohmann::json::parse(ProgramDescription());
  DrinkLog log = testsupport::LogOf(0, 61, {{1260, 20, 0}, {1290, 30, 1}, {1320, 10, 0}});
  log.limit = 200;
  log.editTime = 1335;
  log.editGrams = 12;
  log.editWithMeal = 1;
  WatchLog(log);

  // What the page makes of the numbers, as page's script reads them.
  const nlohmann::json& names = description["log"];
  size_t at = 0;
  std::map<std::string, int32_t> read;
  for (const auto& name : names["numbers"]) read[name] = g_numbers.at(at++);
  read[names["count"]] = g_numbers.at(at++);
  std::vector<std::map<std::string, int32_t>> drinks(size_t(read[names["count"]]));
  for (auto& drink : drinks) {
    for (const auto& name : names["drink"]) drink[name] = g_numbers.at(at++);
  }
  EXPECT_EQ(at, g_numbers.size());
  const std::map<std::string, int32_t> want = {
      {"sex", 0},        {"weightKg", 61},   {"limit", 200},      {"editTime", 1335},
      {"editGrams", 12}, {"editWithMeal", 1}, {"drinkCount", 3}};
  EXPECT_EQ(read, want);
  ASSERT_EQ(drinks.size(), 3u);
  EXPECT_EQ(drinks[1], (std::map<std::string, int32_t>{
                           {"timeMinutes", 1290}, {"grams", 30}, {"withMeal", 1}}));

  // The settings the description names, with the texts the page expects.
  const nlohmann::json& store = description["store"];
  std::map<std::string, std::string> expected = {
      {store["count"], "3"}, {store["values"]["weightKg"], "61"}, {store["values"]["sex"], "0"}};
  for (size_t i = 0; i < drinks.size(); ++i) {
    std::string text;
    for (const auto& name : names["drink"]) {
      if (!text.empty()) text += store["separator"].get<std::string>();
      text += std::to_string(drinks[i][name]);
    }
    expected[store["drink"].get<std::string>() + std::to_string(i)] = text;
  }
  RegFlushKey(HKEY_CURRENT_USER);
  for (const auto& [name, text] : expected) {
    char buffer[kSettingBufferSize] = {};
    ASSERT_NE(ReadSetting(name.c_str(), buffer, "Tipsograph"), 0) << name;
    EXPECT_EQ(std::string(buffer), text) << name;
  }
}

// Each control of the screen once, under a name of its own, with the
// program's rectangle; the rows' controls name their row. Those that take
// drinks away or end the program, and only those, are destructive: the
// page helps a finger onto every other one.
TEST_F(WebWatchTest, TheDescriptionListsEveryControlOnce) {
  const nlohmann::json controls = nlohmann::json::parse(ProgramDescription())["controls"];
  std::map<std::string, std::vector<LONG>> byName;
  for (const auto& control : controls) {
    byName[control["name"]] = control["rect"].get<std::vector<LONG>>();
    const std::string name = control["name"];
    const bool takesAway = control.contains("row") || name == "reset" || name == "close";
    EXPECT_EQ(control["destructive"].get<bool>(), takesAway) << name;
    if (control.contains("row")) {
      const int row = control["row"];
      EXPECT_EQ(name.substr(name.find(' ') + 1), std::to_string(row));
    }
  }
  EXPECT_EQ(byName.size(), controls.size());
  EXPECT_EQ(controls.size(), 12u + 2u * kMaxDrinks);
  auto rect = [](const RECT& r) { return std::vector<LONG>{r.left, r.top, r.right, r.bottom}; };
  EXPECT_EQ(byName["add"], rect(kScreenLayout.addButton));
  EXPECT_EQ(byName["weight down"], rect(kScreenLayout.weightDown));
  EXPECT_EQ(byName["delete 15"], rect(kScreenLayout.rowDelete[15]));
  EXPECT_EQ(byName["edit 3"], rect(kScreenLayout.rowEdit[3]));
}


// The line under the screen is the report's answer for the log the store
// keeps: where the standard estimate decides, with a drink set past
// midnight with the wrapping clock, and where the body does.
TEST_F(WebWatchTest, TheLineIsTheAnswerForTheSavedStore) {
  struct Case {
    const char* what;
    DrinkLog log;
    const char* line;
  };
  const Case cases[] = {
      // 1 g and 13 g a minute apart for a woman of 50 kg: 506.6 mg/L by the
      // standard estimate at 20:01, while the body never reaches 500.
      {"the standard decides", testsupport::LogOf(0, 50, {{1200, 1, 0}, {1201, 13, 0}}),
       "Under 0.5 g/L from 20:05, at zero from 01:00 the next day. Other calculators' standard "
       "estimate decides."},
      {"after midnight on the wrapping clock",
       testsupport::LogOf(0, 60, {{1200, 10, 0}, {30, 40, 0}}),
       "Under 0.5 g/L from 06:25 the next day, at zero from 11:25 the next day. 00:30 is taken "
       "as after midnight."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t before = g_shown.size();
    WatchLog(c.log);
    ASSERT_EQ(g_shown.size(), before + 1);
    EXPECT_EQ(g_shown.back(), c.line);
    DrinkLog stored = Stored();
    stored.limit = c.log.limit;
    EXPECT_EQ(ReportLine(ReportCurve(stored)), g_shown.back());
  }
}

// The application starts with the panel the page kept, and with its own
// start values where the page kept none.
TEST_F(WebWatchTest, TheKeptPanelIsGivenBackAtStart) {
  auto plain = testsupport::MakeApp();
  EXPECT_EQ(plain->editTime, kFirstStartLog.editTime);
  EXPECT_EQ(plain->editGrams, kFirstStartLog.editGrams);
  EXPECT_EQ(plain->editWithMeal, kFirstStartLog.editWithMeal);
  plain.reset();

  g_havePanel = true;
  g_panel = {1290, 30, 0};
  auto app = testsupport::MakeApp();
  EXPECT_EQ(app->editTime, 1290);
  EXPECT_EQ(app->editGrams, 30);
  EXPECT_EQ(app->editWithMeal, 0);
  // The panel given back is the one kept: the first frame keeps nothing.
  app->SnapshotLog();
  EXPECT_TRUE(g_panels.empty());
}

// Each request of the page's own controls changes the log as the screen's
// controls would, and one the controls would not take changes nothing.
TEST_F(WebWatchTest, ThePagesRequestsChangeTheLogAsTheControlsWould) {
  using Kind = platform::web::PageRequestKind;
  const DrinkLog evening = testsupport::LogOf(0, 60, {{1380, 20, 0}, {1410, 13, 1}});
  DrinkLog full = evening;
  for (int i = 0; i < kMaxDrinks; ++i) full.drinks[i] = {1200 + i, 10, 0};
  full.drinkCount = kMaxDrinks;
  DrinkLog empty = evening;
  empty.drinkCount = 0;
  DrinkLog pastMidnight = evening;
  pastMidnight.drinks[0].timeMinutes = 1500;  // the first drink at 01:00 the next day
  struct Case {
    const char* what;
    DrinkLog log;
    platform::web::PageRequest request;
    void (*change)(DrinkLog*);  // what the request does to the log
  };
  const Case cases[] = {
      {"a drink on an empty list: at the clock's minute", empty, {Kind::kDrink, 1290, 13},
       [](DrinkLog* l) { l->drinks[0] = {1290, 13, l->editWithMeal}; l->drinkCount = 1; }},
      {"a drink before midnight, after the first", evening, {Kind::kDrink, 1430, 14},
       [](DrinkLog* l) { l->drinks[2] = {1430, 14, l->editWithMeal}; l->drinkCount = 3; }},
      {"a clock earlier than the first drink's: after midnight", evening, {Kind::kDrink, 60, 13},
       [](DrinkLog* l) { l->drinks[2] = {1500, 13, l->editWithMeal}; l->drinkCount = 3; }},
      {"the first drink's own minute", evening, {Kind::kDrink, 1380, 1},
       [](DrinkLog* l) { l->drinks[2] = {1380, 1, l->editWithMeal}; l->drinkCount = 3; }},
      {"a first drink past midnight", pastMidnight, {Kind::kDrink, 90, 13},
       [](DrinkLog* l) { l->drinks[2] = {1530, 13, l->editWithMeal}; l->drinkCount = 3; }},
      {"the most grams", evening, {Kind::kDrink, 1400, kMaxGrams},
       [](DrinkLog* l) { l->drinks[2] = {1400, kMaxGrams, l->editWithMeal}; l->drinkCount = 3; }},
      {"grams past the panel's", evening, {Kind::kDrink, 1400, kMaxGrams + 1}, nullptr},
      {"negative grams", evening, {Kind::kDrink, 1400, -1}, nullptr},
      {"a minute off the clock", evening, {Kind::kDrink, 1440, 13}, nullptr},
      {"a drink on a full list", full, {Kind::kDrink, 1300, 13}, nullptr},
      {"a new evening", evening, {Kind::kNewEvening, 0, 0}, ResetDrinkLog},
      {"a man", evening, {Kind::kSex, kMan, 0}, [](DrinkLog* l) { l->sex = kMan; }},
      {"no sex the controls set", evening, {Kind::kSex, 2, 0}, nullptr},
      {"the least weight typed", evening, {Kind::kWeight, 1, 0},
       [](DrinkLog* l) { l->weightKg = 1; }},
      {"the most weight", evening, {Kind::kWeight, kMaxWeightKg, 0},
       [](DrinkLog* l) { l->weightKg = kMaxWeightKg; }},
      {"no weight", evening, {Kind::kWeight, 0, 0}, nullptr},
      {"past the most weight", evening, {Kind::kWeight, kMaxWeightKg + 1, 0}, nullptr},
      {"a limit of 0.8 g/L", evening, {Kind::kLimit, 800, 0}, [](DrinkLog* l) { l->limit = 800; }},
      {"a limit of none", evening, {Kind::kLimit, 0, 0}, [](DrinkLog* l) { l->limit = 0; }},
      {"a limit between tenths", evening, {Kind::kLimit, 250, 0}, nullptr},
      {"a limit past 1.0 g/L", evening, {Kind::kLimit, 1100, 0}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DrinkLog want = c.log;
    if (c.change != nullptr) c.change(&want);
    DrinkLog got = c.log;
    ApplyPageRequest(&got, c.request);
    EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0);
  }
}

// The application takes the page's requests as a frame copies its log, in
// the order the page made them: a new evening, then a drink, gives the
// frame and the line one drink, with the panel as it was (no 15 minutes
// on, as the add button gives).
TEST_F(WebWatchTest, TheFrameTakesTheRequestsInOrder) {
  auto app = testsupport::MakeApp();
  app->SnapshotLog();
  using Kind = platform::web::PageRequestKind;
  g_requests = {{Kind::kNewEvening, 0, 0}, {Kind::kDrink, 1290, 13}, {Kind::kLimit, 200, 0}};
  app->SnapshotLog();
  EXPECT_TRUE(g_requests.empty());
  DrinkLog want = kFirstStartLog;
  ResetDrinkLog(&want);
  want.drinks[0] = {1290, 13, kFirstStartLog.editWithMeal};
  want.drinkCount = 1;
  want.limit = 200;
  EXPECT_EQ(std::memcmp(&app->frameLog, &want, sizeof want), 0);
  EXPECT_EQ(app->editTime, kFirstStartLog.editTime);
  EXPECT_EQ(g_shown.back(), ReportLine(ReportCurve(want)));
  EXPECT_EQ(Stored().drinkCount, 1);
}

// The limit the page kept is the log's at start; one the page does not
// offer is not.
TEST_F(WebWatchTest, TheKeptLimitIsGivenBackAtStart) {
  const struct {
    int32_t kept;
    int32_t limit;
  } cases[] = {{800, 800}, {0, 0}, {850, kFirstStartLog.limit}, {-100, kFirstStartLog.limit}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kept);
    g_haveLimit = true;
    g_limit = c.kept;
    EXPECT_EQ(testsupport::MakeApp()->limit, c.limit);
  }
}

// The page's requests, limits and quick drinks are the program's: the
// grams of a beer, a glass of wine and a spirit by the report's rule.
TEST_F(WebWatchTest, TheDescriptionGivesTheRequestsAndTheQuickDrinks) {
  const nlohmann::json description = nlohmann::json::parse(ProgramDescription());
  EXPECT_EQ(description["requests"]["drink"], int(platform::web::PageRequestKind::kDrink));
  EXPECT_EQ(description["requests"]["new evening"],
            int(platform::web::PageRequestKind::kNewEvening));
  EXPECT_EQ(description["requests"].size(), std::size(kNamedRequests));
  EXPECT_EQ(description["limits"]["typedWeightKg"], (std::vector<int>{1, kMaxWeightKg}));
  EXPECT_EQ(description["limits"]["limit"], (std::vector<int>{0, 1000}));
  EXPECT_EQ(description["firstStart"]["limit"], 500);
  std::map<std::string, int> grams;
  for (const auto& drink : description["quickDrinks"]) grams[drink["name"]] = drink["grams"];
  EXPECT_EQ(grams, (std::map<std::string, int>{{"beer", 13}, {"wine", 14}, {"spirit", 13}}));
}

}  // namespace
