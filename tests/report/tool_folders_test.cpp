// The folders of the tools that run the program for a picture: the
// screenshot tool's --config DIR, a relative one taken from the working
// folder and the user's own store never touched; and the temporary folder
// of a run, which goes also when SIGINT, SIGTERM or SIGHUP ends the run.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/private_folder.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A store of two drinks for a woman of 55 kg, in the program's own form.
constexpr char kTwoDrinks[] =
    "Windows Registry Editor Version 5.00\r\n\r\n"
    "[HKEY_CURRENT_USER\\Software\\Morvel\\Tipsograph]\r\n"
    "\"nbmoment\"=\"2\"\r\n\"data_0\"=\"600/10/1\"\r\n\"data_1\"=\"630/20/0\"\r\n"
    "\"weight\"=\"55\"\r\n\"sex\"=\"0\"\r\n";

void WriteStore(const fs::path& config, const std::string& text) {
  fs::create_directories(config / "tipsograph");
  std::ofstream(config / "tipsograph" / "registry.reg", std::ios::binary) << text;
}

// The add arrow, and the weight's up arrow, in panel pixels.
constexpr char kAdd[] = "172,309";
constexpr char kWeightUp[] = "108,6";

class ToolFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(temporary());
    fs::create_directories(work());
    fs::create_directories(home() / ".config");
  }
  fs::path temporary() const { return root_ / "tmp"; }
  fs::path work() const { return root_ / "work"; }
  fs::path home() const { return root_ / "home"; }

  // A run of program with args in the working folder, the user's home the
  // test's own, with no configuration folder of its own.
  testsupport::ChildRequest Request(const char* program, std::vector<std::string> args) const {
    testsupport::ChildRequest request;
    request.program = program;
    request.args = std::move(args);
    request.env = {{"TMPDIR", temporary().string()}, {"HOME", home().string()}};
    request.unset = {"XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "TIPSOGRAPH_HOST"};
    const std::string folder = work().string();
    request.prepare = [folder] { return chdir(folder.c_str()) == 0; };
    return request;
  }

  testsupport::PrivateFolder folder_{"tipsograph-tool-folders-test"};
  const fs::path root_ = folder_.path();
};

// The relative folder is the one read and written; the user's store, and
// the folder where it would be made, stay as they were.
TEST_F(ToolFoldersTest, ARelativeConfigIsTakenFromTheWorkingFolder) {
  struct Case {
    const char* what;
    bool userStore;  // the user has a store of their own
  };
  for (const Case& c : {Case{"a user with a store", true}, Case{"a user with none", false}}) {
    SCOPED_TRACE(c.what);
    fs::remove_all(work() / "shots");
    WriteStore(work() / "shots" / "config", kTwoDrinks);
    const fs::path userStore = home() / ".config" / "tipsograph" / "registry.reg";
    fs::remove_all(home() / ".config" / "tipsograph");
    if (c.userStore) WriteStore(home() / ".config", "Windows Registry Editor Version 5.00\r\n");
    const std::string before = c.userStore ? ReadFile(userStore) : "";

    testsupport::ChildOutcome shot = testsupport::RunChild(Request(
        SCREENSHOT_TOOL, {"shots/one.png", "--config", "shots/config", "--tap", kAdd}));
    ASSERT_EQ(shot.status, 0) << shot.err;
    EXPECT_TRUE(fs::is_regular_file(work() / "shots" / "one.png"));
    // The two stored drinks were loaded there, and the third added to them.
    const std::string saved = ReadFile(work() / "shots" / "config" / "tipsograph" / "registry.reg");
    EXPECT_NE(saved.find("\"nbmoment\"=\"3\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"data_1\"=\"630/20/0\""), std::string::npos) << saved;
    if (c.userStore) {
      EXPECT_EQ(ReadFile(userStore), before);
    } else {
      EXPECT_FALSE(fs::exists(home() / ".config" / "tipsograph"));
    }
  }
}

// When the signal comes.
enum class Moment {
  kFolderMade,      // as soon as the run's temporary folder exists
  kProgramRunning,  // once the program has saved a tap into its store there
};

struct SignalCase {
  const char* name;
  bool report;  // tipsograph-report --png, else the screenshot tool
  int signal;
  Moment moment;
};

// The run's temporary folder, once it is there ("" until then). Files
// beside it are the sanitizer runtimes' own, not the tool's.
fs::path RunFolder(const fs::path& temporary) {
  for (const auto& entry : fs::directory_iterator(temporary)) {
    if (entry.is_directory()) return entry.path();
  }
  return {};
}

// Waits for the moment, up to a minute: only a hang takes that long.
bool AwaitMoment(const fs::path& temporary, Moment moment) {
  for (int i = 0; i < 60000; ++i) {
    const fs::path run = RunFolder(temporary);
    if (!run.empty()) {
      if (moment == Moment::kFolderMade) return true;
      std::error_code ignored;
      if (fs::exists(run / "config" / "tipsograph" / "registry.reg", ignored)) return true;
    }
    usleep(1000);
  }
  return false;
}

class ToolSignalTest : public ToolFoldersTest,
                       public ::testing::WithParamInterface<SignalCase> {};

// The run ends the normal way before its picture, says so, and leaves
// nothing behind.
TEST_P(ToolSignalTest, TheTemporaryFolderGoes) {
  const SignalCase& c = GetParam();
  std::vector<std::string> args;
  if (c.report) {
    args = {"--log", "600/30/0,630/20/1", "--weight", "70", "--sex", "man", "--png", "out.png"};
  } else {
    // Taps enough to keep the program running long after the signal.
    args = {"out.png"};
    for (int i = 0; i < 100; ++i) args.insert(args.end(), {"--tap", kWeightUp});
  }
  testsupport::ChildRequest request = Request(c.report ? REPORT_TOOL : SCREENSHOT_TOOL, args);
  request.errorsWithOutput = true;
  testsupport::LineChild tool(request);
  ASSERT_GT(tool.Pid(), 0);
  ASSERT_TRUE(AwaitMoment(temporary(), c.moment)) << "the moment never came";
  ASSERT_EQ(kill(tool.Pid(), c.signal), 0);
  const int status = tool.Wait(60000);
  ASSERT_NE(status, -1) << "the tool did not end";
  std::string said;
  for (std::string line = tool.ReadLine(1000); !line.empty(); line = tool.ReadLine(1000)) {
    said += line + "\n";
  }
  EXPECT_EQ(RunFolder(temporary()), fs::path()) << "left behind\n" << said;
  // The report's run is short: its picture may be taken before the program
  // has seen the close. The screenshot tool's taps outlast the signal.
  if (c.report && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    EXPECT_TRUE(fs::is_regular_file(work() / "out.png"));
    return;
  }
  // A signal that comes before the program has made its window ends it by
  // the signal's own action once its store is committed; how soon the
  // window comes is the machine's business, the folder goes either way.
  if (c.moment == Moment::kFolderMade && WIFSIGNALED(status) && WTERMSIG(status) == c.signal) {
    EXPECT_FALSE(fs::exists(work() / "out.png"));
    return;
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
  EXPECT_NE(said.find("ended before its picture was taken"), std::string::npos) << said;
  EXPECT_FALSE(fs::exists(work() / "out.png"));
}

INSTANTIATE_TEST_SUITE_P(
    Signals, ToolSignalTest,
    ::testing::Values(SignalCase{"ReportTermWhenItsFolderIsMade", true, SIGTERM, Moment::kFolderMade},
                      SignalCase{"ReportIntWhenItsFolderIsMade", true, SIGINT, Moment::kFolderMade},
                      SignalCase{"ReportHupWhenItsFolderIsMade", true, SIGHUP, Moment::kFolderMade},
                      SignalCase{"ScreenshotTermWhenItsFolderIsMade", false, SIGTERM, Moment::kFolderMade},
                      SignalCase{"ScreenshotIntWhenItsFolderIsMade", false, SIGINT, Moment::kFolderMade},
                      SignalCase{"ScreenshotHupWhenItsFolderIsMade", false, SIGHUP, Moment::kFolderMade},
                      SignalCase{"ScreenshotTermWhileItTaps", false, SIGTERM, Moment::kProgramRunning},
                      SignalCase{"ScreenshotIntWhileItTaps", false, SIGINT, Moment::kProgramRunning},
                      SignalCase{"ScreenshotHupWhileItTaps", false, SIGHUP, Moment::kProgramRunning}),
    [](const ::testing::TestParamInfo<SignalCase>& param) { return std::string(param.param.name); });

}  // namespace
