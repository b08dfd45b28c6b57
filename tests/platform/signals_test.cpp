// SIGINT, SIGTERM and SIGHUP end a program that shows a window the normal
// way: its procedure gets the close command and its message loop ends. A
// box that is up closes first; its process never outlives the program.
#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "helpers/child_process.h"
#include "support/private_folder.h"
#include "support/scoped_env.h"

namespace {

TEST(Signals, EachBecomesTheCloseCommandOfTheMainWindow) {
  testsupport::PrivateFolder folder("signals");
  const std::string pattern = folder.str();
  {
    testsupport::ScopedEnv runtime("XDG_RUNTIME_DIR", pattern);
    for (int number : {SIGTERM, SIGINT, SIGHUP}) {
      SCOPED_TRACE(number);
      test_child::Child child({"window", "Signalled", "Signalled"});
      ASSERT_TRUE(child.Expect("ready"));
      ASSERT_EQ(kill(child.Pid(), number), 0);
      EXPECT_TRUE(child.Expect("close"));
      EXPECT_TRUE(child.Expect("exit"));
      int status = child.Wait();
      ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
      EXPECT_EQ(WEXITSTATUS(status), 0);
    }
  }
  // the window was destroyed the normal way: nothing left published
  EXPECT_TRUE(std::filesystem::is_empty(pattern + "/tipsograph"));
}

// A private runtime folder for the helper's window, removed after.
class RuntimeFolder {
 private:
  testsupport::PrivateFolder folder_{"signals"};
  testsupport::ScopedEnv runtime_{"XDG_RUNTIME_DIR", folder_.str()};
};

struct BoxProcess {
  int pid = 0;
  int termDefault = -1;
  int deathSignal = -1;
};

// The helper's "box process ..." line, after its window's first lines.
BoxProcess ReadBoxProcess(test_child::Child& child) {
  BoxProcess box;
  for (std::string line = child.ReadLine(); !line.empty(); line = child.ReadLine()) {
    if (std::sscanf(line.c_str(), "box process %d %d %d", &box.pid, &box.termDefault,
                    &box.deathSignal) == 3)
      break;
  }
  return box;
}

TEST(Signals, EachClosesABoxThatIsUpAndTheProgramEndsTheNormalWay) {
  RuntimeFolder runtime;
  for (int number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(number);
    test_child::Child child({"box", "Boxed", "Boxed"});
    BoxProcess box = ReadBoxProcess(child);
    ASSERT_GT(box.pid, 0);
    // its own process neither keeps the program's handlers nor outlives it
    EXPECT_EQ(box.termDefault, 1);
    EXPECT_EQ(box.deathSignal, SIGKILL);
    ASSERT_EQ(kill(child.Pid(), number), 0);
    // closed, and a process forked for it afterwards ended at once
    EXPECT_EQ(child.ReadLine(), "box closed");
    EXPECT_TRUE(child.Expect("close"));
    EXPECT_TRUE(child.Expect("exit"));
    int status = child.Wait();
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

TEST(Signals, ABoxProcessDiesWithTheProgramKilledUnderIt) {
  RuntimeFolder runtime;
  // Orphans of our children come to us, so that the box's process can be
  // waited for here.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  test_child::Child child({"box", "Killed", "Killed"});
  BoxProcess box = ReadBoxProcess(child);
  ASSERT_GT(box.pid, 0);
  ASSERT_EQ(kill(child.Pid(), SIGKILL), 0);
  child.Wait();
  int status = -1;
  for (int i = 0; i < 5000 && waitpid(box.pid, &status, WNOHANG) == 0; ++i) usleep(2000);
  prctl(PR_SET_CHILD_SUBREAPER, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the box's process outlived the program: " << status;
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
}

}  // namespace
