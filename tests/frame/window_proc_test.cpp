// The window procedure's messages, one row each, called directly on an
// application that is not running.
#include <windows.h>
#include <aygshell.h>

#include <gtest/gtest.h>

#include <platform/headless.h>
#include <platform/shell_state.h>
#include <platform/test_seams.h>

#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "scripted_app.h"

namespace {

using frametest::ScriptedApp;
using frametest::TestConfig;
using Calls = std::vector<std::string>;

// Everything the procedure may call, kit and hooks alike.
const Calls kWatched = {"OpenInput",           "CloseInput",
                        "ResumeDisplay",       "SuspendDisplay",
                        "StartTimer(100)",     "GetKeyList",
                        "OnKeyDown(65)",       "OnKeyUp(65)",
                        "OnStylusDown(11,22)", "OnStylusDown(65536,5)",
                        "OnStylusUp(11,22)",   "OnStylusDoubleClick(11,22)",
                        "OnStylusMove(11,22)"};

// One direct call of WindowProc: the two state flags before it, the message with its parameters,
// and what must hold afterwards. The calls are compared as a list, so order and repeats count, and
// an empty list demands that nothing watched was called. Only rows that expect DefWindowProcW name
// the last member.
struct Row {
  const char* name;
  bool active;
  bool quit;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  LRESULT result;
  Calls calls;
  bool activeAfter;
  bool quitAfter;
  bool toDefault = false;  // handed on to DefWindowProcW, and only that
};

// The messages that reach DefWindowProcW while the object lives.
class DefaultCalls {
 public:
  // The watcher keeps a bare pointer to this object, so the object must stay where it was built
  // for as long as the watcher is installed.
  DefaultCalls() {
    platform::testing::WatchDefWindowProc([this](HWND, UINT message, WPARAM, LPARAM) {
      std::lock_guard<std::mutex> hold(lock_);
      seen_.push_back(message);
    });
  }
  // Removes the watcher before seen_ and lock_ are destroyed, so that no later message is recorded
  // into a dead object.
  ~DefaultCalls() { platform::testing::WatchDefWindowProc(nullptr); }
  // Hands over the recorded messages and leaves the list empty, so each call reports only what
  // arrived since the one before.
  std::vector<UINT> Take() {
    std::lock_guard<std::mutex> hold(lock_);
    return std::exchange(seen_, {});
  }

 private:
  std::mutex lock_;
  std::vector<UINT> seen_;
};

// Gives each test a real window whose class procedure is DefWindowProcW. Messages the platform
// sends to it on its own therefore bypass the application; a test passes the handle to the
// procedure itself.
class WindowProcTest : public ::testing::Test {
 protected:
  // The headless device is selected before the first window call, so the window is created on it.
  void SetUp() override {
    platform::headless::Select();
    WNDCLASSW c{};
    c.lpfnWndProc = DefWindowProcW;
    c.hInstance = TestConfig().instance;
    c.lpszClassName = u"WindowProcTest";
    RegisterClassW(&c);
    window = CreateWindowExW(0, u"WindowProcTest", u"target", WS_VISIBLE, 0, 0, 240, 320, nullptr,
                             nullptr, TestConfig().instance, nullptr);
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override {
    // The window goes first, because a class cannot be unregistered while a window of it exists.
    DestroyWindow(window);
    UnregisterClassW(u"WindowProcTest", TestConfig().instance);
    MSG drained;
    // The tests run one after another on one thread and share its message queue. A WM_QUIT or
    // other message left here would be found by the next test that looks.
    while (PeekMessageW(&drained, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  HWND window = nullptr;
};

TEST_F(WindowProcTest, MessageTable) {
  const LPARAM at = MAKELPARAM(10, 20);  // converted by the double to (11, 22)
  // Some rows turn on single bits. Only the low word of WM_ACTIVATE's wParam is the activation
  // state, so 0x10000 reads as WA_INACTIVE. Bit 30 of a key message's lParam says the key was
  // already down, which makes 0x40000001 a repeat. The low four bits of a system command belong to
  // the system and must be masked off before comparing with SC_CLOSE. An x of 65535 plus the
  // offset 1 must give 65536; read as a signed word it would give 0.
  const Row rows[] = {
      {"create", true, false, WM_CREATE, 0, 0, 0, {}, true, false},
      {"activation while active", true, false, WM_ACTIVATE, WA_ACTIVE, 0, 0, {}, true, false},
      {"activation while inactive",
       false,
       false,
       WM_ACTIVATE,
       WA_CLICKACTIVE,
       0,
       0,
       {"OpenInput", "ResumeDisplay", "StartTimer(100)"},
       true,
       false},
      {"activation, high bits only", false, false, WM_ACTIVATE, 0x10000, 0, 0, {}, false, false},
      {"deactivation while quitting", true, true, WM_ACTIVATE, WA_INACTIVE, 0, 0, {}, true, true},
      {"deactivation while inactive",
       false,
       false,
       WM_ACTIVATE,
       WA_INACTIVE,
       0,
       0,
       {},
       false,
       false},
      {"key down",
       true,
       false,
       WM_KEYDOWN,
       'A',
       1,
       0,
       {"GetKeyList", "OnKeyDown(65)"},
       true,
       false},
      {"key auto-repeat", true, false, WM_KEYDOWN, 'A', 0x40000001, 0, {}, true, false},
      {"key up",
       true,
       false,
       WM_KEYUP,
       'A',
       LPARAM(0xC0000001u),
       0,
       {"GetKeyList", "OnKeyUp(65)"},
       true,
       false},
      {"close", true, false, WM_SYSCOMMAND, SC_CLOSE, 0, 0, {}, true, true},
      {"close, low bits set", true, false, WM_SYSCOMMAND, SC_CLOSE | 0xF, 0, 0, {}, true, true},
      {"other system command", true, false, WM_SYSCOMMAND, SC_RESTORE, 0, 0, {}, true, false, true},
      {"move while inactive", false, false, WM_MOUSEMOVE, 0, at, 0, {}, false, false, true},
      {"move while active",
       true,
       false,
       WM_MOUSEMOVE,
       0,
       at,
       0,
       {"OnStylusMove(11,22)"},
       true,
       false},
      {"down while inactive",
       false,
       false,
       WM_LBUTTONDOWN,
       MK_LBUTTON,
       at,
       0,
       {"OnStylusDown(11,22)"},
       false,
       false},
      {"down, coordinates unsigned",
       true,
       false,
       WM_LBUTTONDOWN,
       MK_LBUTTON,
       MAKELPARAM(65535, 3),
       0,
       {"OnStylusDown(65536,5)"},
       true,
       false},
      {"up", true, false, WM_LBUTTONUP, 0, at, 0, {"OnStylusUp(11,22)"}, true, false},
      {"double click",
       true,
       false,
       WM_LBUTTONDBLCLK,
       MK_LBUTTON,
       at,
       0,
       {"OnStylusDoubleClick(11,22)"},
       true,
       false},
      {"minimise while inactive", false, false, WM_FRAME_MINIMIZE, 0, 0, 0, {}, false, false},
      {"unknown message", true, false, WM_USER + 9, 1, 2, 0, {}, true, false, true},
  };
  // Watches across the whole loop; Take at the end of each row empties it, so a row sees only its
  // own messages.
  DefaultCalls defaults;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fakekit::Reset();
    // The two offsets differ, so an x offset applied to y, or the reverse, shows up in the logged
    // coordinates.
    fakekit::script().logicalDx = 1;
    fakekit::script().logicalDy = 2;
    ScriptedApp app(TestConfig());
    // The application is never run here, so the state a row starts from is written straight into
    // its members.
    app.active = row.active;
    app.quitRequested = row.quit;
    EXPECT_EQ(app.WindowProc(window, row.message, row.wParam, row.lParam), row.result);
    // Calls outside kWatched are filtered out, so a new kit call in the procedure goes unnoticed
    // until its name is added to that list.
    EXPECT_EQ(fakekit::CallsAmong(kWatched), row.calls);
    EXPECT_EQ(app.active != 0, row.activeAfter);
    EXPECT_EQ(app.quitRequested != 0, row.quitAfter);
    // Checked for each row: one that handles its message itself must pass nothing on, and one that
    // does not must pass on exactly that message.
    EXPECT_EQ(defaults.Take(),
              row.toDefault ? std::vector<UINT>{row.message} : std::vector<UINT>{});
  }
}

// Before the main window's WM_CREATE no application is known and the class
// procedure leaves every message to DefWindowProcW; from WM_CREATE on each
// one reaches the application, until its window is destroyed.
TEST_F(WindowProcTest, MessagesBeforeCreateGoToTheDefault) {
  fakekit::Reset();
  DefaultCalls defaults;
  const LPARAM at = MAKELPARAM(5, 6);
  EXPECT_EQ(StaticWindowProc(window, WM_LBUTTONDOWN, MK_LBUTTON, at), 0);
  EXPECT_EQ(StaticWindowProc(window, WM_USER + 4, 0, 0), 0);
  EXPECT_EQ(defaults.Take(), (std::vector<UINT>{WM_LBUTTONDOWN, WM_USER + 4}));
  EXPECT_EQ(fakekit::Count("OnStylusDown(5,6)"), 0);

  ScriptedApp app(TestConfig());
  ASSERT_EQ(app.CreateMainWindow(), 0);
  EXPECT_EQ(StaticWindowProc(app.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at), 0);
  EXPECT_EQ(fakekit::Count("OnStylusDown(5,6)"), 1);
  // Covers everything since the previous Take, so creating the main window must not have sent a
  // message to the default either.
  EXPECT_EQ(defaults.Take(), std::vector<UINT>{});
  app.DestroyMainWindow();
  UnregisterClassW(u"FrameTest WndCls", TestConfig().instance);

  // The application object still exists at this point; the end of its main window alone is enough
  // to send messages back to the default.
  EXPECT_EQ(StaticWindowProc(window, WM_LBUTTONDOWN, MK_LBUTTON, at), 0);
  EXPECT_EQ(defaults.Take(), std::vector<UINT>{WM_LBUTTONDOWN});
  EXPECT_EQ(fakekit::Count("OnStylusDown(5,6)"), 1);
}

// Activation of an inactive application hides the taskbar, the input-panel
// button and the start icon and sizes the window to the screen; the
// minimise shows them again before the window is minimised.
TEST_F(WindowProcTest, FullScreenOnActivationAndOffOnMinimise) {
  using platform::shell::StateOf;
  constexpr DWORD kHideAll = SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON | SHFS_HIDESTARTICON;
  constexpr DWORD kShowAll = SHFS_SHOWTASKBAR | SHFS_SHOWSIPBUTTON | SHFS_SHOWSTARTICON;
  fakekit::Reset();
  // Starts from a place and size that are not the screen's, so the rectangle checked below can
  // only come from the activation.
  MoveWindow(window, 10, 30, 100, 100, TRUE);
  ASSERT_TRUE(platform::shell::TaskbarVisible());
  ScriptedApp app(TestConfig());
  app.active = 0;
  app.WindowProc(window, WM_ACTIVATE, WA_ACTIVE, 0);
  platform::shell::WindowState on = StateOf(window);
  EXPECT_EQ(on.lastFullScreenFlags, kHideAll);
  EXPECT_TRUE(on.taskbarHidden && on.sipButtonHidden && on.startIconHidden);
  // One shell call carries all three hide flags; the minimise adds a single second call for the
  // show flags.
  EXPECT_EQ(on.fullScreenCalls, 1);
  EXPECT_EQ(on.rect.left, 0);
  EXPECT_EQ(on.rect.top, 0);
  EXPECT_EQ(on.rect.right, 240);
  EXPECT_EQ(on.rect.bottom, 320);
  EXPECT_FALSE(platform::shell::TaskbarVisible());

  // The thread ends at once and so releases the minimise's wait.
  app.quitRequested = 1;
  HANDLE thread = CreateThread(nullptr, 0, RenderThreadMain, &app, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  // Relies on the activation above having made the application active, since a minimise while
  // inactive does nothing, as the message table shows.
  app.WindowProc(window, WM_FRAME_MINIMIZE, 0, 0);
  // The thread holds the address of app, which lives on this stack, so it has to end before the
  // test returns.
  EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
  CloseHandle(thread);
  platform::shell::WindowState off = StateOf(window);
  EXPECT_EQ(off.lastFullScreenFlags, kShowAll);
  EXPECT_FALSE(off.taskbarHidden || off.sipButtonHidden || off.startIconHidden);
  EXPECT_EQ(off.fullScreenCalls, 2);
  EXPECT_TRUE(off.minimized);
  EXPECT_TRUE(platform::shell::TaskbarVisible());
}

// Passes WM_DESTROY to the procedure without destroying the window, which TearDown still needs.
// PeekMessageW returns at once on an empty queue, so a missing WM_QUIT fails the test where
// GetMessageW would block.
TEST_F(WindowProcTest, DestroyPostsQuit) {
  ScriptedApp app(TestConfig());
  EXPECT_EQ(app.WindowProc(window, WM_DESTROY, 0, 0), 0);
  MSG message;
  ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, UINT(WM_QUIT));
}

TEST_F(WindowProcTest, DeactivationTakesTheForegroundBack) {
  WNDCLASSW c{};
  c.lpfnWndProc = DefWindowProcW;
  c.hInstance = TestConfig().instance;
  c.lpszClassName = u"WindowProcOther";
  RegisterClassW(&c);
  HWND other = CreateWindowExW(0, u"WindowProcOther", u"other", WS_VISIBLE, 0, 0, 10, 10, nullptr,
                               nullptr, TestConfig().instance, nullptr);
  SetForegroundWindow(other);
  // Makes sure the foreground was really lost first; otherwise the final check could hold without
  // the procedure having done anything.
  ASSERT_EQ(GetForegroundWindow(), other);
  ScriptedApp app(TestConfig());
  // For a deactivation, lParam carries the window that is being activated, here the other one.
  app.WindowProc(window, WM_ACTIVATE, WA_INACTIVE, LPARAM(other));
  EXPECT_EQ(GetForegroundWindow(), window);
  DestroyWindow(other);
  UnregisterClassW(u"WindowProcOther", TestConfig().instance);
}

// The thread sets suspendedEvent whether it parks or ends; a minimise that
// waits on it completes either way.
TEST_F(WindowProcTest, MinimiseCompletesWhenTheThreadEndsInstead) {
  fakekit::Reset();
  ScriptedApp app(TestConfig());
  // Set before the thread is created, so the thread finds the request from its start and ends
  // without parking.
  app.quitRequested = 1;
  HANDLE thread = CreateThread(nullptr, 0, RenderThreadMain, &app, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(app.WindowProc(window, WM_FRAME_MINIMIZE, 0, 0), 0);
  // The minimise leaves its request set and the application inactive even though no thread is
  // parked to be resumed.
  EXPECT_EQ(app.suspendPending, 1);
  EXPECT_EQ(app.active, 0);
  // Input is closed before the display is suspended, and each happens once.
  EXPECT_EQ(fakekit::CallsAmong({"CloseInput", "SuspendDisplay"}),
            (Calls{"CloseInput", "SuspendDisplay"}));
  // The waits are bounded, so a thread that hangs fails the test after five seconds and does not
  // stall the run.
  EXPECT_EQ(WaitForSingleObject(app.threadDoneEvent, 5000), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
  CloseHandle(thread);
  // The thread ran no step: no frame, no flip.
  EXPECT_EQ(fakekit::Count("Flip"), 0);
  EXPECT_EQ(app.frames, 0);
}

}  // namespace
