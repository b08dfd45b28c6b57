// tipsograph-report run as a user runs it: its options and their errors,
// the program's store that it reads and must leave exactly as it was (also
// when it cannot read it, when the store's lock is held and while the
// program runs), and its picture, which is the screenshot tool's.
#include <windows.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ReportFormat.h"
#include "estimator/Report.h"
#include "estimator/TipsographApp.h"
#include "support/app_fixture.h"
#include "support/child_process.h"
#include "support/file_state.h"
#include "support/files.h"
#include "support/private_folder.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Outcome = testsupport::ChildOutcome;

using testsupport::ReadFile;

// A folder of its own for each test: the configuration home with the
// program's store, a runtime folder, and what the children write.
class ReportCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(config() / "tipsograph");
    fs::create_directory(runtime());
    fs::permissions(runtime(), fs::perms::owner_all, fs::perm_options::replace);
  }
  fs::path config() const { return config_.empty() ? root_ / "config" : config_; }
  fs::path runtime() const { return root_ / "run"; }
  fs::path store() const { return config() / "tipsograph" / "registry.reg"; }

  void WriteStore(const std::string& text) {
    std::ofstream(store(), std::ios::binary) << text;
    fs::permissions(store(), fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::replace);
  }

  // A run of program with args, its environment this one's but for the
  // configuration and runtime folders and the headless screen.
  testsupport::ChildRequest Request(const char* program, std::vector<std::string> args) const {
    testsupport::ChildRequest request;
    request.program = program;
    request.args = std::move(args);
    request.env = {{"TIPSOGRAPH_HOST", "headless"},
                   {"XDG_CONFIG_HOME", config().string()},
                   {"XDG_RUNTIME_DIR", runtime().string()}};
    return request;
  }

  Outcome Report(const std::vector<std::string>& args) {
    return testsupport::RunChild(Request(REPORT_TOOL, args));
  }

  testsupport::PrivateFolder folder_{"tipsograph-report-test"};
  const fs::path root_ = folder_.path();
  fs::path config_;  // empty: root_/config
};

// A file, or the store's folder: the names in it and the state of each,
// its access time included (a report that read the store moves it on).
using testsupport::FileState;
FileState StateOf(const fs::path& path) {
  return testsupport::StateOf(path, testsupport::AccessTime::Compared);
}
std::map<std::string, FileState> FolderState(const fs::path& folder) {
  return testsupport::FolderState(folder, testsupport::AccessTime::Compared);
}

// Puts the store's access time an hour before its change time, where a
// read would move it on (relatime): a report that touched it would show.
void AgeAccessTime(const fs::path& path) {
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  timespec times[2] = {info.st_mtim, info.st_mtim};
  times[0].tv_sec -= 3600;
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

constexpr char kEveningStore[] =
    "Windows Registry Editor Version 5.00\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\Morvel\\Tipsograph]\r\n"
    "\"nbmoment\"=\"3\"\r\n"
    "\"data_0\"=\"1200/30/0\"\r\n"
    "\"data_1\"=\"1230/30/0\"\r\n"
    "\"data_2\"=\"1260/30/0\"\r\n"
    "\"data_3\"=\"735/200/1\"\r\n"  // beyond the count: not loaded
    "\"weight\"=\"60\"\r\n"
    "\"sex\"=\"0\"\r\n";

DrinkLog EveningLog() {
  DrinkLog log{};
  log.sex = 0;
  log.weightKg = 60;
  log.limit = 500;
  log.drinkCount = 3;
  log.drinks[0] = {1200, 30, 0};
  log.drinks[1] = {1230, 30, 0};
  log.drinks[2] = {1260, 30, 0};
  return log;
}

TEST_F(ReportCliTest, BadOptionsAndValuesExitWithTwo) {
  const std::vector<std::string> person = {"--weight", "70", "--sex", "man"};
  auto withPerson = [&](std::vector<std::string> args) {
    args.insert(args.end(), person.begin(), person.end());
    return args;
  };
  std::string seventeen = "720/10/0";
  for (int i = 1; i < 17; ++i) seventeen += ",720/10/0";
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  const Case cases[] = {
      {{"--frobnicate"}, "unknown option \"--frobnicate\""},
      {{"--log"}, "--log needs a value"},
      {{"--log", "735/20/1"}, "--log needs --weight and --sex"},
      {person, "--weight and --sex go with --log"},
      {withPerson({"--log", "735/20"}),
       "time/alcohol/meal, such as 20:00/330ml@5%/0, not \"735/20\""},
      {withPerson({"--log", "735/20/1/0"}), "time/alcohol/meal"},
      {withPerson({"--log", "735/20/1,"}), "time/alcohol/meal, such as 20:00/330ml@5%/0, not \"\""},
      {withPerson({"--log", "2880/20/1"}), "the time of \"2880/20/1\""},
      {withPerson({"--log", "-5/20/1"}), "the time of \"-5/20/1\""},
      {withPerson({"--log", "735/201/1"}), "the alcohol of \"735/201/1\""},
      {withPerson({"--log", "735/2x/1"}), "the alcohol of"},
      {withPerson({"--log", "735/330ml@5/1"}), "the alcohol of"},
      {withPerson({"--log", "735/330@5%/1"}), "the alcohol of"},
      {withPerson({"--log", "735/330ml@4.55%/1"}), "the alcohol of"},
      {withPerson({"--log", "735/700ml@40%/1"}), "the alcohol of"},  // 221 g
      {withPerson({"--log", "735/0ml@5%/1"}), "the alcohol of"},
      {withPerson({"--limit", "0.25"}), "--limit 0.25 is not 0.0 to 1.0"},
      {withPerson({"--limit", "1.1"}), "--limit 1.1"},
      {withPerson({"--limit", "-0.5"}), "--limit -0.5"},
      {withPerson({"--log", "735/20/2"}), "the meal of \"735/20/2\""},
      {withPerson({"--log", seventeen}), "more than 16 drinks"},
      {{"--log", "735/20/1", "--weight", "0", "--sex", "man"}, "--weight 0 is not 1 to 200 kg"},
      {{"--log", "735/20/1", "--weight", "70kg", "--sex", "man"}, "--weight 70kg"},
      {{"--log", "735/20/1", "--weight", "70", "--sex", "male"}, "--sex is man or woman"},
      {{"--csv", "--json"}, "--csv, --json and --line go one at a time"},
      {{"--line", "--csv"}, "--csv, --json and --line go one at a time"},
      {withPerson({"--log", "735/20/1", "--limit", "0.8%"}), "--limit 0.8% is not"},
      {withPerson({"--log", "735/20/1", "--limit", "0.055%"}), "--limit 0.055% is not"},
      {withPerson({"--log", "735/20/1", "--limit", "5permille"}), "--limit 5permille is not"},
      {withPerson({"--log", "735/20/1", "--limit", "0.5 permille"}), "--limit 0.5 permille"},
      {{"--scale", "2"}, "--scale goes with --png"},
      {{"--png", "x.png", "--scale", "17"}, "--scale 17 is not 1 to 16"},
      {{"--png", ""}, "--png needs a file name"},
  };
  WriteStore(kEveningStore);
  const FileState before = StateOf(store());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "" : c.args[0] + " ... " + c.args.back());
    Outcome outcome = Report(c.args);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err.rfind("tipsograph-report: ", 0), 0u) << outcome.err;
    EXPECT_NE(outcome.err.find(c.says), std::string::npos) << outcome.err;
  }
  EXPECT_TRUE(StateOf(store()) == before);
  EXPECT_FALSE(fs::exists(root_ / "x.png"));
}

TEST_F(ReportCliTest, ALogFromTheOptions) {
  const DrinkLog log = EveningLog();
  const std::vector<std::string> args = {
      "--log", "1200/30/0,1230/30/0,1260/30/0", "--weight", "60", "--sex", "woman"};
  Outcome summary = Report(args);
  EXPECT_EQ(summary.status, 0) << summary.err;
  EXPECT_EQ(summary.out, SummaryText(log, ReportCurve(log)));
  EXPECT_EQ(summary.err, "");

  std::vector<std::string> csv = args;
  csv.push_back("--csv");
  EXPECT_EQ(Report(csv).out, CsvText(ReportCurve(log)));

  std::vector<std::string> asJson = args;
  asJson.push_back("--json");
  Outcome outcome = Report(asJson);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(json::parse(outcome.out), json::parse(JsonText(log, ReportCurve(log))));

  // A picture that cannot be written is said so, exit 1.
  std::vector<std::string> nowhere = args;
  nowhere.insert(nowhere.end(), {"--png", (root_ / "no-such-folder" / "x.png").string()});
  Outcome failed = Report(nowhere);
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.err.find("tipsograph-report: could not write"), std::string::npos) << failed.err;

  // Drinks as sold, and the limit a person lives under: 330 ml at 5 % is
  // 330 x 5 / 100 x 0.789 = 13.02 g, 125 ml at 12.5 % 12.33 g.
  const DrinkLog sold = testsupport::LogOf(1, 80, {{1230, 13, 0}, {1260, 12, 1}});
  DrinkLog strict = sold;
  strict.limit = 200;
  Outcome byVolume = Report({"--log", "1230/330ml@5%/0,1260/125ml@12.5%/1", "--weight", "80",
                             "--sex", "man", "--limit", "0.2"});
  EXPECT_EQ(byVolume.status, 0) << byVolume.err;
  EXPECT_EQ(byVolume.out, SummaryText(strict, ReportCurve(strict)));
  EXPECT_NE(byVolume.out.find("0.2 g/L"), std::string::npos) << byVolume.out;
  Outcome byGrams = Report({"--log", "1230/13/0,1260/12/1", "--weight", "80", "--sex", "man",
                            "--limit", "0.2", "--json"});
  EXPECT_EQ(json::parse(byGrams.out), json::parse(JsonText(strict, ReportCurve(strict))));
  EXPECT_EQ(json::parse(byGrams.out)["limit_mg_per_l"], 200);

  // The empty list is a log too.
  Outcome empty = Report({"--log", "", "--weight", "70", "--sex", "man"});
  EXPECT_EQ(empty.status, 0);
  EXPECT_EQ(empty.out, "No drinks logged.\n");
}

// Drinks and limits as a drinker writes them give the report of the same
// log in minutes, grams and mg/L.
TEST_F(ReportCliTest, ADrinkersUnits) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    DrinkLog log;
    const char* note;  // on stderr; empty: nothing
  };
  auto person = [](std::vector<std::string> args) {
    args.insert(args.end(), {"--weight", "80", "--sex", "man"});
    return args;
  };
  auto limited = [](DrinkLog log, int32_t limit) {
    log.limit = limit;
    return log;
  };
  const DrinkLog evening = testsupport::LogOf(
      1, 80,
      {{1200, 13, 0}, {1230, 13, 0}, {1260, 20, 0}, {1290, 14, 0}, {1320, 14, 1}, {1470, 12, 1}});
  const Case cases[] = {
      {"clocks and volumes",
       person({"--log",
               "20:00/330ml@5%/0,20:30/33cl@5%/0,21:00/0.5l@5%/0,21:30/12oz@5%/0,"
               "22:00/1.5oz@80proof/1,00:30/125ml@12.5%/1"}),
       evening, ""},
      {"a per cent of blood alcohol",
       person({"--log", "1200/13/0,1230/13/0,1260/20/0,1290/14/0,1320/14/1,1470/12/1", "--limit",
               "0.08%"}),
       limited(evening, 800),
       "tipsograph-report: --limit 0.08% is taken as 0.8 g/L, 0.08 g of alcohol in 100 ml of "
       "blood\n"},
      {"permille",
       person({"--log", "1200/13/0,1230/13/0,1260/20/0,1290/14/0,1320/14/1,1470/12/1", "--limit",
               "0.2permille"}),
       limited(evening, 200), ""},
      {"no alcohol at all",
       person({"--log",
               "20:00/13/0,20:30/13/0,21:00/20/0,21:30/14/0,"
               "22:00/14/1,00:30/12/1",
               "--limit", "0"}),
       limited(evening, 0), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome summary = Report(c.args);
    ASSERT_EQ(summary.status, 0) << summary.err;
    EXPECT_EQ(summary.out, SummaryText(c.log, ReportCurve(c.log)));
    EXPECT_EQ(summary.err, c.note);
    std::vector<std::string> line = c.args;
    line.push_back("--line");
    EXPECT_EQ(Report(line).out, ReportLine(ReportCurve(c.log)) + "\n");
  }
  Outcome any = Report(cases[3].args);
  EXPECT_NE(any.out.find("Any alcohol: from "), std::string::npos) << any.out;
  EXPECT_EQ(any.out.find("0.0 g/L"), std::string::npos) << any.out;

  Outcome help = Report({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* says : {"up to 16 drinks", "the next day, after midnight", "exit status: 0",
                           "1 the program's log could not be read", "2 a bad option"}) {
    EXPECT_NE(help.out.find(says), std::string::npos) << says;
  }
  Outcome version = Report({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("tipsograph-report 1.", 0), 0u) << version.out;
}

TEST_F(ReportCliTest, TheStoreIsReadAndLeftAsItWas) {
  WriteStore(kEveningStore);
  AgeAccessTime(store());
  const auto before = FolderState(store().parent_path());
  for (const char* form : {"--csv", "--json", "--help"}) {
    Outcome outcome = Report({form});
    EXPECT_EQ(outcome.status, 0) << form << ": " << outcome.err;
  }
  Outcome outcome = Report({});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, SummaryText(EveningLog(), ReportCurve(EveningLog())));
  // No lock file, no temporary, nothing set aside; every time stamp kept.
  EXPECT_TRUE(FolderState(store().parent_path()) == before);
}

TEST_F(ReportCliTest, NoStoreYetIsTheFirstStart) {
  const auto before = FolderState(store().parent_path());
  Outcome outcome = Report({});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_NE(outcome.err.find("no log saved yet"), std::string::npos) << outcome.err;
  EXPECT_EQ(outcome.out.rfind("A man of 70 kg, 1 drink from 12:15.\n", 0), 0u) << outcome.out;
  EXPECT_TRUE(FolderState(store().parent_path()) == before);
}

// Hand-edited stores: the report loads the log the program loads, and its
// steps are the program's chart.
TEST_F(ReportCliTest, TheStoredLogIsTheOneTheProgramLoads) {
  const std::string header =
      "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Morvel\\Tipsograph]\n";
  const std::string longText = "\"" + std::string(200, '7') + "\"";
  const std::string stores[] = {
      // A count of 5 with entry 3 missing, times past midnight, a meal flag
      // of 2, a sex of 2.
      header +
          "\"nbmoment\"=\"5\"\n\"data_0\"=\"1410/20/1\"\n\"data_1\"=\"30/40/0\"\n"
          "\"data_2\"=\"1450/12/2\"\n\"data_4\"=\"735/20/1\"\n\"weight\"=\"82\"\n"
          "\"sex\"=\"2\"\n",
      // No count: the first start's log, whatever else is stored.
      header + "\"data_0\"=\"1200/30/0\"\n\"weight\"=\"60\"\n",
      // Texts without their terminator, a weight stored as a number, the
      // key written in other letters.
      "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\software\\MORVEL\\tipsograph]\n"
      "\"nbmoment\"=hex(1):32,00\n\"data_0\"=\"720/50/0\"\n"
      "\"data_1\"=hex(1):37,00,35,00,30,00,2f,00,33,00,30,00,2f,00,31,00\n"
      "\"weight\"=dword:00000046\n\"sex\"=\"1\"\n",
      // A weight too long to be read, entries that do not parse.
      header +
          "\"nbmoment\"=\"3\"\n\"data_0\"=\"1260/x/1\"\n\"data_1\"=\"1275/15\"\n"
          "\"data_2\"=\" +1290/ 25/1junk\"\n\"weight\"=" +
          longText + "\n\"sex\"=\"0\"\n",
  };
  const char* previous = std::getenv("XDG_CONFIG_HOME");
  const std::string restore = previous != nullptr ? previous : "";
  int n = 0;
  for (const std::string& text : stores) {
    SCOPED_TRACE(::testing::Message() << "store " << n);
    config_ = root_ / ("store-" + std::to_string(n++));
    fs::create_directories(config() / "tipsograph");
    WriteStore(text);
    Outcome outcome = Report({"--json"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const json report = json::parse(outcome.out);

    // The program's own load of the same store (it saves into it when it
    // is destroyed, after the report has read it).
    setenv("XDG_CONFIG_HOME", config().c_str(), 1);
    FrameConfig frameConfig{};
    frameConfig.appName = u"Tipsograph";
    frameConfig.framesPerSecond = 20;
    auto app = std::make_unique<CTipsographApp>(&frameConfig);
    EXPECT_EQ(report["person"]["weight_kg"], app->weightKg);
    EXPECT_EQ(report["person"]["sex"], app->sex == 1 ? "man" : "woman");
    ASSERT_EQ(report["drinks"].size(), size_t(app->drinkCount));
    for (int i = 0; i < app->drinkCount; ++i) {
      EXPECT_EQ(report["drinks"][i]["minute_of_day"], app->drinks[i].timeMinutes) << i;
      EXPECT_EQ(report["drinks"][i]["grams"], app->drinks[i].grams) << i;
      EXPECT_EQ(report["drinks"][i]["with_meal"], app->drinks[i].withMeal == 1) << i;
    }
    if (app->drinkCount > 0) {
      app->ComputeCurve();
      ASSERT_GE(report["steps"].size(), size_t(kCurveSteps));
      for (int k = 0; k < kCurveSteps; ++k) {
        ASSERT_EQ(report["steps"][k]["chart_mg_per_l"], app->samples[k]) << "step " << k;
      }
    }
    app.reset();
    // Its exit save reaches the file now, not at this process's end, when
    // the test's folder is gone and the commit would make it again.
    ASSERT_EQ(RegFlushKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
    if (previous != nullptr) {
      setenv("XDG_CONFIG_HOME", restore.c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
  }
}

// Stores the controls or a hand edit can leave that are no person or no
// drink: the summary and the line give no all-clear, only that no estimate
// can be made.
TEST_F(ReportCliTest, AbsurdStoresGetNoAllClear) {
  const std::string header =
      "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Morvel\\Tipsograph]\n"
      "\"nbmoment\"=\"3\"\n\"sex\"=\"1\"\n";
  struct Case {
    const char* what;
    std::string values;
    const char* says;
  };
  const Case cases[] = {
      {"a weight of 0 kg",
       "\"data_0\"=\"1260/60/0\"\n\"data_1\"=\"1275/60/0\"\n\"data_2\"=\"1290/60/0\"\n"
       "\"weight\"=\"0\"\n",
       "No estimate can be made for a weight of 0 kg."},
      {"a negative weight",
       "\"data_0\"=\"1260/60/0\"\n\"data_1\"=\"1275/60/0\"\n\"data_2\"=\"1290/60/0\"\n"
       "\"weight\"=\"-70\"\n",
       "No estimate can be made for a weight of -70 kg."},
      {"negative grams",
       "\"data_0\"=\"1260/60/0\"\n\"data_1\"=\"1275/-60/0\"\n\"data_2\"=\"1290/60/0\"\n"
       "\"weight\"=\"70\"\n",
       "No estimate can be made for a drink of negative grams."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteStore(header + c.values);
    Outcome summary = Report({});
    ASSERT_EQ(summary.status, 0) << summary.err;
    EXPECT_NE(summary.out.find(c.says), std::string::npos) << summary.out;
    for (const char* allClear : {"No alcohol", "Never above", "Under ", "At zero", "Any alcohol"}) {
      EXPECT_EQ(summary.out.find(allClear), std::string::npos) << summary.out;
    }
    Outcome rows = Report({"--csv"});
    EXPECT_EQ(rows.out,
              "clock,minutes,chart_mg_per_l,mg_per_l,standard_mg_per_l,answer_mg_per_l,above\n");
    EXPECT_NE(rows.err.find(c.says), std::string::npos) << rows.err;
    Outcome asJson = Report({"--json"});
    ASSERT_EQ(asJson.status, 0) << asJson.err;
    const json report = json::parse(asJson.out);
    EXPECT_EQ(report["no_estimate"], c.says);
    EXPECT_EQ(report["summary"], nullptr);
  }
}

// A store the program would set aside is only reported, even while its lock
// is held by someone else: the report takes no lock and does not wait.
TEST_F(ReportCliTest, AnUnreadableStoreIsReportedNeverChanged) {
  const fs::path lockFile = store().string() + ".lock";
  int lock = open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);
  struct Case {
    const char* what;
    std::string bytes;  // empty: a folder in the file's place
    const char* says;
  };
  const Case cases[] = {
      {"not a registry export", "nbmoment=3\n", "not a registry export"},
      {"cut in a value",
       "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\x]\n\"a\"=\"b", "line 4"},
      {"a folder", "", "not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(store());
    if (c.bytes.empty()) {
      fs::create_directory(store());
    } else {
      WriteStore(c.bytes);
      AgeAccessTime(store());
    }
    const auto before = FolderState(store().parent_path());
    Outcome outcome = Report({"--json"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_NE(outcome.err.find("cannot read the program's log in " + store().string()),
              std::string::npos)
        << outcome.err;
    EXPECT_NE(outcome.err.find(c.says), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("it is left as it is"), std::string::npos) << outcome.err;
    EXPECT_TRUE(FolderState(store().parent_path()) == before);
  }
  close(lock);
}

// The running program and the report side by side: the report reads what
// the program saved, the program's own window is not disturbed, and the
// store stays as it was until the program itself ends.
TEST_F(ReportCliTest, WhileTheProgramRuns) {
  WriteStore(kEveningStore);
  testsupport::ChildRequest run = Request(PROGRAM, {});
  run.errorsFile = (root_ / "program.err").string();
  testsupport::LineChild program(run);
  ASSERT_GT(program.Pid(), 0);
  // The program is up once it has published its window.
  const fs::path windows = runtime() / "tipsograph";
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  auto published = [&] {
    std::error_code error;
    return fs::exists(windows, error) && !fs::is_empty(windows, error);
  };
  while (!published() && std::chrono::steady_clock::now() < deadline) {
    ASSERT_EQ(program.Wait(0), -1) << ReadFile(root_ / "program.err");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(published()) << ReadFile(root_ / "program.err");
  // The program has read its log by now; from here on it only reads the
  // store again when the store changes.
  AgeAccessTime(store());
  const auto before = FolderState(store().parent_path());

  Outcome summary = Report({});
  EXPECT_EQ(summary.status, 0) << summary.err;
  EXPECT_EQ(summary.out, SummaryText(EveningLog(), ReportCurve(EveningLog())));
  const fs::path picture = root_ / "evening.png";
  Outcome shot = Report({"--png", picture.string(), "--csv"});
  EXPECT_EQ(shot.status, 0) << shot.err;
  EXPECT_EQ(shot.out, CsvText(ReportCurve(EveningLog())));
  EXPECT_EQ(ReadFile(picture).substr(0, 8), "\x89PNG\r\n\x1a\n");
  EXPECT_TRUE(FolderState(store().parent_path()) == before);

  ASSERT_EQ(program.Wait(0), -1) << "the program ended early";
  kill(program.Pid(), SIGTERM);
  const int ended = program.Wait(120000);
  EXPECT_TRUE(WIFEXITED(ended) && WEXITSTATUS(ended) == 0)
      << "status " << ended << ": " << ReadFile(root_ / "program.err");
}

// One way to make a picture: the report's of a stored log is the
// screenshot tool's of a start with that store, pixel for pixel.
TEST_F(ReportCliTest, ThePictureIsTheScreenshotTools) {
  WriteStore(kEveningStore);
  const fs::path fromReport = root_ / "report.png";
  const fs::path fromTool = root_ / "screenshot.png";
  Outcome report = Report({"--png", fromReport.string(), "--scale", "2"});
  ASSERT_EQ(report.status, 0) << report.err;

  // The screenshot tool saves into the folder it runs the program on: a copy.
  const fs::path copy = root_ / "copy";
  fs::create_directories(copy / "tipsograph");
  fs::copy_file(store(), copy / "tipsograph" / "registry.reg");
  Outcome shot = testsupport::RunChild(
      Request(SCREENSHOT_TOOL, {fromTool.string(), "--scale", "2", "--config", copy.string()}));
  ASSERT_EQ(shot.status, 0) << shot.err;
  const std::string picture = ReadFile(fromReport);
  EXPECT_GT(picture.size(), 1000u);
  EXPECT_TRUE(picture == ReadFile(fromTool));
}

}  // namespace
