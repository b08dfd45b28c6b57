// The program keeps its store in step with the log: each frame's copy that
// differs in what is stored reaches the settings store at once, long before
// the program's end; the panel and the limit never do. And the live log is
// written as it stands, for an end that leaves no time for the exit save.
#include <windows.h>

#include <gtest/gtest.h>

#include <mutex>

#include "estimator/LogKeeper.h"
#include "estimator/TipsographApp.h"
#include "settings/Settings.h"
#include "support/app_fixture.h"
#include "support/temp_config.h"

namespace {

DrinkLog Stored() {
  return LoadDrinkLog(
      [](const char* name, char* buffer) { return ReadSetting(name, buffer, "Tipsograph") != 0; });
}

bool IsStored(const char* name) {
  char buffer[kSettingBufferSize];
  return ReadSetting(name, buffer, "Tipsograph") != 0;
}

class LogKeeperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SaveDrinkLog(testsupport::LogOf(0, 60, {{1260, 20, 0}, {1290, 30, 1}, {1320, 10, 0}}));
    app_ = testsupport::MakeApp();
  }

  // A change made as a tap makes it, on the main thread under the lock.
  void Change(void (*change)(DrinkLog*)) {
    std::lock_guard<std::mutex> hold(app_->logLock);
    change(&app_->Log());
  }

  testsupport::TempConfigHome home_;
  std::unique_ptr<CTipsographApp> app_;
};

TEST_F(LogKeeperTest, TheStoreFollowsTheFramesCopy) {
  ASSERT_EQ(app_->drinkCount, 3);
  struct Step {
    const char* what;
    void (*change)(DrinkLog*);
  };
  const Step steps[] = {
      {"the log as loaded", [](DrinkLog*) {}},
      {"a drink more", [](DrinkLog* l) { l->drinks[3] = {1350, 12, 1}; l->drinkCount = 4; }},
      {"the panel", [](DrinkLog* l) { l->editTime = 1400; l->editGrams = 31; }},
      {"the limit", [](DrinkLog* l) { l->limit = 200; }},
      {"the weight", [](DrinkLog* l) { l->weightKg = 61; }},
      {"the sex", [](DrinkLog* l) { l->sex = 1; }},
      {"a drink's grams", [](DrinkLog* l) { l->drinks[1].grams = 40; }},
      {"the first drink deleted", [](DrinkLog* l) {
         for (int i = 0; i < 3; ++i) l->drinks[i] = l->drinks[i + 1];
         l->drinkCount = 3;
       }},
      {"a drink past the count", [](DrinkLog* l) { l->drinks[9] = {1, 2, 3}; }},
      {"RESET", [](DrinkLog* l) { ResetDrinkLog(l); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    Change(step.change);
    app_->SnapshotLog();
    const DrinkLog stored = Stored();
    EXPECT_TRUE(SameStored(stored, app_->Log())) << "stored " << stored << "\nlive " << app_->Log();
  }
  // Only the count tells the entries past it apart: they stay as they were.
  EXPECT_TRUE(IsStored("data_3"));
  EXPECT_FALSE(IsStored("data_9"));
}

// A tap that no frame has seen yet is in the store once the live log is
// written; what is stored is the log's form, the panel left out.
TEST_F(LogKeeperTest, TheLiveLogAsItStands) {
  app_->SnapshotLog();
  Change([](DrinkLog* l) {
    l->drinks[3] = {1350, 12, 1};
    l->drinkCount = 4;
    l->weightKg = 90;
    l->editTime = 5;
  });
  EXPECT_EQ(Stored().drinkCount, 3);
  KeepLiveLog();
  const DrinkLog stored = Stored();
  EXPECT_TRUE(SameStored(stored, app_->Log())) << "stored " << stored << "\nlive " << app_->Log();
  EXPECT_EQ(stored.editTime, kFirstStartLog.editTime);
}

}  // namespace
