// The web program's watcher of the drink log: a line for the page only when
// the report it gives has changed, and it is the report's line for that
// log. The page's side is recorded here.
#include <windows.h>

#include <gtest/gtest.h>
#include <platform/web_page.h>

#include <mutex>
#include <string>
#include <vector>

#include "ReportFormat.h"
#include "estimator/LogWatch.h"
#include "estimator/Report.h"
#include "estimator/TipsographApp.h"
#include "support/app_fixture.h"
#include "support/temp_config.h"

namespace {

std::vector<std::string> g_shown;

}  // namespace

namespace platform::web {
void ShowBesideScreen(const char* utf8) {
  g_shown.push_back(utf8);
}
}  // namespace platform::web

namespace {

class WebWatchTest : public ::testing::Test {
 protected:
  // The watcher remembers the last log it saw, whichever test gave it.
  void SetUp() override {
    DrinkLog unlike = testsupport::LogOf(0, -12345, {});
    WatchLog(unlike);
    g_shown.clear();
  }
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
  testsupport::TempConfigHome home;  // the application saves its log into it
  auto app = testsupport::MakeApp();
  app->SnapshotLog();
  ASSERT_EQ(g_shown.size(), 1u);
  EXPECT_EQ(g_shown[0], "Never above 0.5 g/L; at zero from 16:45.");  // the default drink

  app->SnapshotLog();
  EXPECT_EQ(g_shown.size(), 1u);
  {
    std::lock_guard<std::mutex> hold(app->logLock);
    app->drinks[1] = {720, 40, 0};
    app->drinkCount = 2;
  }
  app->SnapshotLog();
  ASSERT_EQ(g_shown.size(), 2u);
  // 40 g at 12:00 before the default drink: 9132 twelfths join the pool at
  // step 6, and 7932 + 3600 at step 18 are under 6012 after 56 more steps
  // and empty after 116.
  EXPECT_EQ(g_shown[1],
            "Under 0.5 g/L from 18:25, at zero from 23:25. The chart lets each drink fade on "
            "its own.");
}

}  // namespace
