// Single instance across processes: a second process finds the first's
// window through the user's runtime folder and brings it to the front.
#include <platform/shell_state.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "helpers/child_process.h"

namespace {

using test_child::Child;

// Each test gets its own runtime folder, made now and removed after.
class Instance : public testing::Test {
 protected:
  void SetUp() override {
    platform::shell::ResetForTesting();
    std::string pattern = (std::filesystem::temp_directory_path() / "instance-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    runtime_ = pattern;
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    hadOld_ = old != nullptr;
    if (hadOld_) old_ = old;
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
  }
  void TearDown() override {
    platform::shell::ResetForTesting();
    if (hadOld_) {
      setenv("XDG_RUNTIME_DIR", old_.c_str(), 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
    std::filesystem::remove_all(runtime_);
  }

  std::string Folder() const { return runtime_ + "/tipsograph"; }

  int Entries() const {
    int n = 0;
    if (DIR* dir = opendir(Folder().c_str())) {
      while (dirent* e = readdir(dir)) n += e->d_name[0] != '.';
      closedir(dir);
    }
    return n;
  }

  static HWND MakeWindow(const WCHAR* className, const WCHAR* title) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Recording;
    wc.lpszClassName = className;
    RegisterClassW(&wc);
    return CreateWindowExW(0, className, title, WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
  }
  static LRESULT CALLBACK Recording(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ACTIVATE) activations_.push_back(LOWORD(wParam));
    return DefWindowProcW(window, message, wParam, lParam);
  }
  static inline std::vector<int> activations_;

  std::string runtime_;
  std::string old_;
  bool hadOld_ = false;
};

TEST_F(Instance, SecondProcessFindsTheWindowAndBringsItToTheFront) {
  Child first({"window", "Tipsograph WndCls", "Tipsograph", "minimize"});
  // shown: the foreground; minimized: gave it up
  ASSERT_EQ(first.ReadLine(), "activate 1");
  ASSERT_EQ(first.ReadLine(), "activate 0");
  ASSERT_EQ(first.ReadLine(), "ready");

  EXPECT_EQ(FindWindowW(u"Tipsograph WndCls", u"Other"), nullptr);
  HWND found = FindWindowW(u"Tipsograph WndCls", u"Tipsograph");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(FindWindowW(u"tipsograph wndcls", nullptr), found);  // same handle again
  EXPECT_TRUE(IsWindow(found));
  // the program's way of bringing it up: the handle with its lowest bit set
  EXPECT_TRUE(SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(found) | 1)));
  EXPECT_EQ(first.ReadLine(), "activate 1");
  // remote handles are not local windows
  EXPECT_FALSE(PostMessageW(found, WM_USER, 0, 0));

  // The folder is the user's alone.
  struct stat st {};
  ASSERT_EQ(lstat(Folder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, geteuid());
}

TEST_F(Instance, AnotherProcessFindsOursAndOursIsActivatedOnItsThread) {
  HWND mine = MakeWindow(u"Served", u"Served title");
  ASSERT_NE(mine, nullptr);
  ShowWindow(mine, SW_MINIMIZE);
  activations_.clear();
  Child finder({"find", "Served", "Served title"});
  EXPECT_EQ(finder.ReadLine(), "found");
  EXPECT_EQ(finder.ReadLine(), "activated 1");
  // the request waits in this thread's queue and is carried out by the peek
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 10000, QS_ALLINPUT, 0), WAIT_OBJECT_0);
  MSG message;
  EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(activations_, std::vector<int>{WA_ACTIVE});
  EXPECT_EQ(GetForegroundWindow(), mine);

  // destroyed: unpublished at once
  DestroyWindow(mine);
  EXPECT_EQ(Entries(), 0);
  Child late({"find", "Served", "Served title"});
  EXPECT_EQ(late.ReadLine(), "none");
}

TEST_F(Instance, CrashedProcessIsNotFoundAndItsEntryIsCleaned) {
  Child crashed({"window", "Crashed", "Crashed"});
  ASSERT_TRUE(crashed.Expect("ready"));
  ASSERT_EQ(Entries(), 1);
  kill(crashed.Pid(), SIGKILL);
  crashed.Wait();
  EXPECT_EQ(Entries(), 1);  // nobody took it away
  EXPECT_EQ(FindWindowW(u"Crashed", nullptr), nullptr);
  EXPECT_EQ(Entries(), 0);
}

TEST_F(Instance, PeersOfAnotherUserAreRefusedOnBothEnds) {
  const uint32_t someoneElse = geteuid() + 1;

  // As the finder: the window's owner does not look like us.
  Child owner({"window", "Owned", "Owned"});
  ASSERT_TRUE(owner.Expect("ready"));
  platform::shell::SetTrustedUidForTesting(someoneElse);
  EXPECT_EQ(FindWindowW(u"Owned", nullptr), nullptr);
  EXPECT_EQ(Entries(), 1);  // refused, not stale: left in place
  platform::shell::ClearTrustedUidForTesting();
  EXPECT_NE(FindWindowW(u"Owned", nullptr), nullptr);

  // As the owner: the finder does not look like us, and gets no answer.
  HWND mine = MakeWindow(u"Guarded", u"Guarded");
  ASSERT_NE(mine, nullptr);
  platform::shell::SetTrustedUidForTesting(someoneElse);
  {
    Child finder({"find", "Guarded", "Guarded"});
    EXPECT_EQ(finder.ReadLine(), "none");
  }
  platform::shell::ClearTrustedUidForTesting();
  Child finder({"find", "Guarded", "Guarded"});
  EXPECT_EQ(finder.ReadLine(), "found");
}

}  // namespace
