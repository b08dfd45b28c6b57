// The drink log's load at construction and save at destruction, through the
// real settings store and registry file.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "estimator/TipsographApp.h"
#include "settings/Settings.h"
#include "support/temp_config.h"

namespace {

// Must spell the same name as the appName given in MakeApp: the tests seed and read settings under
// this one, and the application loads and saves under the other.
constexpr char kApp[] = "Tipsograph";

// Constructing the application loads the log, and destroying the returned pointer saves it, so a
// test chooses both moments through the pointer's lifetime. The config is a local, so its address
// is good only while the constructor runs.
std::unique_ptr<CTipsographApp> MakeApp() {
  FrameConfig config{};
  config.appName = u"Tipsograph";
  config.framesPerSecond = 20;
  return std::make_unique<CTipsographApp>(&config);
}

std::string Stored(const char* name) {
  // Filled beforehand, so that a read which leaves the buffer alone shows up as "<absent>" in a
  // failed comparison and not as stray stack bytes.
  char buffer[kSettingBufferSize] = "<absent>";
  ReadSetting(name, buffer, kApp);
  return buffer;
}

// The lines of our key's section, as the file holds them.
std::vector<std::string> SectionLines(const std::string& file) {
  std::vector<std::string> lines;
  // The closing bracket is part of the search, so a subkey or a longer key name starting the same
  // way does not match.
  const std::string header = "[HKEY_CURRENT_USER\\Software\\Morvel\\Tipsograph]";
  size_t at = file.find(header);
  if (at == std::string::npos) return lines;
  size_t pos = file.find('\n', at);
  // At the top of each round pos is on the newline before the next line to read. The size check
  // stops at a final newline, which has no line after it.
  while (pos != std::string::npos && pos + 1 < file.size()) {
    size_t end = file.find('\n', pos + 1);
    // Without a closing newline the rest of the file is the line; pos then becomes npos and the
    // loop ends after it.
    std::string line = file.substr(pos + 1, end == std::string::npos ? end : end - pos - 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A blank line or the next key's header ends the section.
    if (line.empty() || line[0] == '[') break;
    lines.push_back(line);
    pos = end;
  }
  return lines;
}

class DrinkLogTest : public ::testing::Test {
 protected:
  // As a fixture member it outlives every application made in a test body, so the save at
  // destruction still goes to the temporary store.
  testsupport::TempConfigHome home;

  // Has to run before MakeApp, since the log is loaded in the constructor.
  static void Store(std::vector<std::pair<const char*, std::string>> values) {
    for (auto& [name, text] : values) WriteSetting(name, text.c_str(), kApp);
  }
};

TEST_F(DrinkLogTest, EmptyStoreGivesTheDefaultsAndSavesThem) {
  {
    // The inner scope destroys the application, and so saves, before the file is read below.
    auto app = MakeApp();
    EXPECT_EQ(app->drinkCount, 1);
    EXPECT_EQ(app->drinks[0].timeMinutes, 735);
    EXPECT_EQ(app->drinks[0].grams, 20);
    EXPECT_EQ(app->drinks[0].withMeal, 1);
    EXPECT_EQ(app->sex, 1);
    EXPECT_EQ(app->weightKg, 70);
    EXPECT_EQ(app->limit, 500);
    EXPECT_EQ(app->editTime, 720);
    EXPECT_EQ(app->editGrams, 10);
    EXPECT_EQ(app->editWithMeal, 1);
  }
  std::string file = home.ReadRegistryFile();
  // rfind with position 0 can match only at the very start, so this is a "starts with" check.
  EXPECT_EQ(file.rfind("Windows Registry Editor Version 5.00", 0), 0u) << file;
  std::vector<std::string> lines = SectionLines(file);
  // Sorted so that the order in which the values were written does not matter. Comparing the whole
  // list also proves that the limit and the editor's fields are not stored.
  std::sort(lines.begin(), lines.end());
  const std::vector<std::string> expected = {"\"data_0\"=\"735/20/1\"", "\"nbmoment\"=\"1\"",
                                             "\"sex\"=\"1\"", "\"weight\"=\"70\""};
  EXPECT_EQ(lines, expected) << file;
}

struct LoadCase {
  const char* name;
  std::vector<std::pair<const char*, std::string>> stored;
  // The expected drinkCount after loading, which may be lower than the stored count: 20 becomes
  // 16, and 5 with data_3 missing becomes 3.
  int count;
  std::vector<DrinkEntry> drinks;  // the first few loaded drinks
  int weight;
  int sex;
};

// Defined ahead of the table because objects in one source file are initialised in order, and the
// table copies this string.
const std::string k300(300, '7');

// An absent count gives the whole default log, so even a stored weight of 50 is ignored and 70
// expected; an unreadable count means 0 drinks, with the person still read. Within an entry, the
// first field that fails leaves itself and those after it at 0: "700/x/1" gives 700, 0, 0, and
// 2147483648, one past the 32-bit maximum, gives three zeros.
const LoadCase kLoadCases[] = {
    {"count 20 keeps 16",
     {{"nbmoment", "20"},      {"data_0", "600/10/1"}, {"data_1", "610/11/0"}, {"data_2", "1/2/3"},
      {"data_3", "1/2/3"},     {"data_4", "1/2/3"},    {"data_5", "1/2/3"},    {"data_6", "1/2/3"},
      {"data_7", "1/2/3"},     {"data_8", "1/2/3"},    {"data_9", "1/2/3"},    {"data_10", "1/2/3"},
      {"data_11", "1/2/3"},    {"data_12", "1/2/3"},   {"data_13", "1/2/3"},   {"data_14", "1/2/3"},
      {"data_15", "900/15/1"}, {"data_16", "1/2/3"},   {"weight", "80"},       {"sex", "0"}},
     16,
     {{600, 10, 1}, {610, 11, 0}},
     80,
     0},
    {"a gap cuts the list",
     {{"nbmoment", "5"},
      {"data_0", "1/1/1"},
      {"data_1", "2/2/2"},
      {"data_2", "3/3/3"},
      {"data_4", "5/5/5"},
      {"weight", "60"},
      {"sex", "1"}},
     3,
     {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}},
     60,
     1},
    {"count 0 still reads the person",
     {{"nbmoment", "0"}, {"data_0", "1/1/1"}, {"weight", "55"}, {"sex", "0"}},
     0,
     {},
     55,
     0},
    {"negative count", {{"nbmoment", "-2"}, {"weight", "90"}, {"sex", "1"}}, 0, {}, 90, 1},
    {"past midnight, no meal",
     {{"nbmoment", "1"}, {"data_0", "1450/12/0"}, {"weight", "70"}, {"sex", "1"}},
     1,
     {{1450, 12, 0}},
     70,
     1},
    {"count not a number", {{"nbmoment", "many"}, {"weight", "70"}, {"sex", "0"}}, 0, {}, 70, 0},
    {"count overflows", {{"nbmoment", "99999999999"}, {"weight", "71"}}, 0, {}, 71, 1},
    {"missing person", {{"nbmoment", "1"}, {"data_0", "735/20/1"}}, 1, {{735, 20, 1}}, 70, 1},
    {"person not numbers", {{"nbmoment", "0"}, {"weight", "heavy"}, {"sex", ""}}, 0, {}, 70, 1},
    {"person out of range is taken as stored",
     {{"nbmoment", "0"}, {"weight", "-5"}, {"sex", "2"}},
     0,
     {},
     -5,
     2},
    {"entries partly numbers",
     {{"nbmoment", "4"},
      {"data_0", "12:15"},
      {"data_1", "700/x/1"},
      {"data_2", "-30/-4/-1"},
      {"data_3", "2147483648/1/1"},
      {"weight", "70"},
      {"sex", "1"}},
     4,
     {{12, 0, 0}, {700, 0, 0}, {-30, -4, -1}, {0, 0, 0}},
     70,
     1},
    {"extreme numbers",
     {{"nbmoment", "1"},
      {"data_0", "-2147483648/2147483647/1"},
      {"weight", "2147483647"},
      {"sex", "-2147483648"}},
     1,
     {{INT32_MIN, INT32_MAX, 1}},
     INT32_MAX,
     INT32_MIN},
    // The store does not read values over 256 bytes: the count is absent.
    {"300-character count", {{"nbmoment", k300}, {"weight", "50"}}, 1, {{735, 20, 1}}, 70, 1},
    {"300-character entry",
     {{"nbmoment", "2"}, {"data_0", "5/5/5"}, {"data_1", k300}, {"weight", k300}, {"sex", k300}},
     1,
     {{5, 5, 5}},
     70,
     1},
};

TEST_F(DrinkLogTest, LoadCases) {
  for (const LoadCase& c : kLoadCases) {
    // A new store for each case, or data_N values left by one case would fill the gaps of the
    // next. Declared before the application, it is destroyed after it and so receives its save.
    testsupport::TempConfigHome fresh;
    Store(c.stored);
    auto app = MakeApp();
    SCOPED_TRACE(c.name);
    EXPECT_EQ(app->drinkCount, c.count);
    for (size_t i = 0; i < c.drinks.size(); ++i) {
      EXPECT_EQ(app->drinks[i].timeMinutes, c.drinks[i].timeMinutes) << i;
      EXPECT_EQ(app->drinks[i].grams, c.drinks[i].grams) << i;
      EXPECT_EQ(app->drinks[i].withMeal, c.drinks[i].withMeal) << i;
    }
    EXPECT_EQ(app->weightKg, c.weight);
    EXPECT_EQ(app->sex, c.sex);
    // No case stores these four, so they hold their defaults whatever else was loaded.
    EXPECT_EQ(app->editTime, 720);
    EXPECT_EQ(app->editGrams, 10);
    EXPECT_EQ(app->editWithMeal, 1);
    EXPECT_EQ(app->limit, 500);
  }
}

TEST_F(DrinkLogTest, SaveWritesTheListAndLeavesOlderEntries) {
  Store({{"nbmoment", "5"},
         {"data_0", "600/10/1"},
         {"data_1", "615/11/0"},
         {"data_2", "630/12/1"},
         {"data_3", "645/13/0"},
         {"data_4", "660/14/1"},
         {"weight", "64"},
         {"sex", "0"}});
  {
    auto app = MakeApp();
    // Fatal, because the shift below relies on five loaded drinks.
    ASSERT_EQ(app->drinkCount, 5);
    // Drop the first two drinks as a tap does, and change the person.
    for (int i = 0; i < 3; ++i) app->drinks[i] = app->drinks[i + 2];
    app->drinkCount = 3;
    app->weightKg = 65;
    app->sex = 1;
    app->editTime = 100;  // the editor is not kept
  }
  EXPECT_EQ(Stored("nbmoment"), "3");
  EXPECT_EQ(Stored("data_0"), "630/12/1");
  EXPECT_EQ(Stored("data_1"), "645/13/0");
  EXPECT_EQ(Stored("data_2"), "660/14/1");
  // With a count of 3 only data_0 to data_2 are rewritten. These two keep their seeded text, which
  // now repeats the new data_1 and data_2.
  EXPECT_EQ(Stored("data_3"), "645/13/0");
  EXPECT_EQ(Stored("data_4"), "660/14/1");
  EXPECT_EQ(Stored("weight"), "65");
  EXPECT_EQ(Stored("sex"), "1");

  // The stale entries do no harm to the next load, as the stored count of 3 ends the list before
  // them.
  auto again = MakeApp();
  EXPECT_EQ(again->drinkCount, 3);
  EXPECT_EQ(again->drinks[0].timeMinutes, 630);
  EXPECT_EQ(again->editTime, 720);
}

TEST_F(DrinkLogTest, NegativeAndExtremeValuesSurviveARoundTrip) {
  Store(
      {{"nbmoment", "1"}, {"data_0", "-2147483648/2147483647/-1"}, {"weight", "-1"}, {"sex", "7"}});
  // Loads and saves at once with no change between, so differences in the store come from parsing
  // or formatting alone.
  MakeApp().reset();
  EXPECT_EQ(Stored("data_0"), "-2147483648/2147483647/-1");
  EXPECT_EQ(Stored("weight"), "-1");
  EXPECT_EQ(Stored("sex"), "7");
}

// Each field set here differs from its default, so one that the copy missed would not pass by
// still holding a default; the limit alone is left at 500.
TEST_F(DrinkLogTest, SnapshotCopiesTheWholeLog) {
  auto app = MakeApp();
  app->drinks[0] = {100, 2, 1};
  app->drinks[1] = {200, 3, 0};
  app->drinkCount = 2;
  app->sex = 0;
  app->weightKg = 81;
  app->editTime = 5;
  app->editGrams = 6;
  app->editWithMeal = 0;
  app->SnapshotLog();
  EXPECT_EQ(app->frameLog.drinkCount, 2);
  EXPECT_EQ(app->frameLog.drinks[1].timeMinutes, 200);
  EXPECT_EQ(app->frameLog.sex, 0);
  EXPECT_EQ(app->frameLog.weightKg, 81);
  EXPECT_EQ(app->frameLog.limit, 500);
  EXPECT_EQ(app->frameLog.editTime, 5);
  EXPECT_EQ(app->frameLog.editGrams, 6);
  EXPECT_EQ(app->frameLog.editWithMeal, 0);
}

}  // namespace
