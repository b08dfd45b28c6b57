// SIGINT, SIGTERM and SIGHUP end a program that shows a window the normal
// way: its procedure gets the close command and its message loop ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "helpers/child_process.h"
#include "support/scoped_env.h"

namespace {

TEST(Signals, EachBecomesTheCloseCommandOfTheMainWindow) {
  std::string pattern = (std::filesystem::temp_directory_path() / "signals-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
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
  std::filesystem::remove_all(pattern);
}

}  // namespace
