// The host thread: the thread that owns the window the headless screen
// shows. Its message waits sleep in the screen's own event wait, and host
// input arrives as posted messages.
#include <platform/device_screen.h>
#include <platform/headless.h>
#include <platform/shell_state.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// Bounds the waits that should end on a signal: a lost wakeup then fails the test after ten
// seconds instead of hanging the run.
constexpr DWORD kHangMs = 10000;

long long MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

LRESULT CALLBACK Quiet(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

// Each test runs on the thread that creates the window and opens the screen, because the message
// waits and queue reads under test belong to that thread.
class HostThread : public testing::Test {
 protected:
  // The order matters. The reset comes first because the class is registered again for each test
  // and never unregistered here; a class left from the previous test would make RegisterClassW
  // return 0. The headless screen is selected before Open, and the window exists before it is
  // handed to the screen.
  void SetUp() override {
    platform::shell::ResetForTesting();
    platform::headless::Select();
    WNDCLASSW wc{};
    wc.lpfnWndProc = Quiet;
    wc.lpszClassName = u"HostThread";
    ASSERT_NE(RegisterClassW(&wc), 0);
    window_ = CreateWindowExW(0, u"HostThread", u"host", WS_VISIBLE, 0, 0, 240, 320, nullptr,
                              nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    ASSERT_EQ(platform::TheDeviceScreen().Open(window_, u"host", platform::IconImage{}), S_OK);
    // Auto-reset and initially unset: the wait that sees it also consumes it, so one signal ends
    // one wait and leaves nothing behind for the next.
    event_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  }
  void TearDown() override {
    platform::TheDeviceScreen().Close();
    CloseHandle(event_);
    platform::shell::ResetForTesting();
  }

  // The next message after a wait that must report one.
  MSG NextMessage() {
    // With one handle in the wait, WAIT_OBJECT_0 means event_ and WAIT_OBJECT_0 + 1 means input in
    // the queue. The wait takes nothing out, so the peek has to remove the message. If it finds
    // none, the caller gets the zeroed message.
    MSG message{};
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(1, &event_, kHangMs, QS_ALLINPUT, 0), WAIT_OBJECT_0 + 1);
    EXPECT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    return message;
  }

  HWND window_ = nullptr;
  HANDLE event_ = nullptr;
};

TEST_F(HostThread, InputBecomesPostedMessagesToTheScreensWindow) {
  namespace hl = platform::headless;
  // The rows share the stylus state and depend on their order: the drag carries MK_LBUTTON because
  // the row before put the stylus down, and the hover has 0 because it follows the release. The
  // clamped row turns (-5, 400) into (0, 319), the nearest point on a panel of 240 by 320.
  struct Case {
    const char* what;
    std::function<void()> input;
    UINT message;
    WPARAM wParam;
    // For keys the low word is the repeat count, 1. Bit 30 says the key was already down, giving
    // 0x40000001 for a repeat; a release adds bit 31, giving 0xC0000001.
    LPARAM lParam;
  } cases[] = {
      {"stylus down", [] { hl::StylusDown(10, 20); }, WM_LBUTTONDOWN, MK_LBUTTON,
       MAKELPARAM(10, 20)},
      {"drag", [] { hl::StylusMove(11, 300); }, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(11, 300)},
      {"stylus up", [] { hl::StylusUp(239, 319); }, WM_LBUTTONUP, 0, MAKELPARAM(239, 319)},
      {"hover", [] { hl::StylusMove(1, 2); }, WM_MOUSEMOVE, 0, MAKELPARAM(1, 2)},
      {"off the panel: clamped", [] { hl::StylusDown(-5, 400); }, WM_LBUTTONDOWN, MK_LBUTTON,
       MAKELPARAM(0, 319)},
      {"key down", [] { hl::Key(VK_LEFT, true); }, WM_KEYDOWN, VK_LEFT, 1},
      {"key repeat", [] { hl::Key(VK_LEFT, true, true); }, WM_KEYDOWN, VK_LEFT, 0x40000001},
      {"key up", [] { hl::Key(VK_LEFT, false); }, WM_KEYUP, VK_LEFT, LPARAM(0xC0000001u)},
      {"close button", [] { hl::CloseButton(); }, WM_SYSCOMMAND, SC_CLOSE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.input();
    MSG message = NextMessage();
    EXPECT_EQ(message.hwnd, window_);
    EXPECT_EQ(message.message, c.message);
    EXPECT_EQ(message.wParam, c.wParam);
    EXPECT_EQ(message.lParam, c.lParam);
  }
}

TEST_F(HostThread, StylusPositionAndKeyStatesAreKept) {
  namespace hl = platform::headless;
  hl::StylusDown(30, 40);
  hl::Key('A', true);
  MSG message;
  // The queue is emptied before the states are read, so the checks hold whether a state changes
  // with the input or when its message is taken.
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
  }
  POINT point{};
  ASSERT_TRUE(GetCursorPos(&point));
  EXPECT_EQ(point.x, 30);
  EXPECT_EQ(point.y, 40);
  EXPECT_NE(GetAsyncKeyState('A') & 0x8000, 0);
  EXPECT_NE(GetAsyncKeyState(VK_LBUTTON) & 0x8000, 0);
  hl::Key('A', false);
  hl::StylusUp(31, 41);
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
  }
  // Compared with 0 as a whole, not just bit 0x8000, so the low bit must be clear after the
  // release too.
  EXPECT_EQ(GetAsyncKeyState('A'), 0);
  EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON), 0);
  ASSERT_TRUE(GetCursorPos(&point));
  EXPECT_EQ(point.x, 31);
}

TEST_F(HostThread, AnotherThreadWakesTheHostWaitAtOnce) {
  struct Case {
    const char* what;
    std::function<void(HWND, HANDLE)> signal;
    DWORD expected;
  } cases[] = {
      {"event set", [](HWND, HANDLE e) { SetEvent(e); }, WAIT_OBJECT_0},
      {"message posted", [](HWND w, HANDLE) { PostMessageW(w, WM_USER, 0, 0); }, WAIT_OBJECT_0 + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The delay normally lets the host thread fall asleep first, so the signal has to wake a wait
    // already under way.
    std::thread other([&] {
      Sleep(30);
      c.signal(window_, event_);
    });
    auto start = Clock::now();
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(1, &event_, kHangMs, QS_ALLINPUT, 0), c.expected);
    // Half the timeout separates a real wakeup from a wait that found the signal only when its
    // time ran out.
    EXPECT_LT(MsSince(start), kHangMs / 2);
    other.join();
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
}

TEST_F(HostThread, PresentedFramesDoNotEndTheWaitEarly) {
  std::atomic<bool> stop{false};
  // A frame about every 5 ms gives the 100 ms wait many chances to be woken wrongly by the
  // screen's own activity.
  std::thread renderer([&] {
    std::vector<uint16_t> frame(platform::kScreenPixels, 0x1234);
    while (!stop.load()) {
      platform::TheDeviceScreen().Present(frame.data());
      Sleep(5);
    }
  });
  uint64_t before = platform::headless::FrameCount();
  auto start = Clock::now();
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(1, &event_, 100, QS_ALLINPUT, 0), WAIT_TIMEOUT);
  EXPECT_GE(MsSince(start), 100);
  stop = true;
  renderer.join();
  // Without new frames during the test, the timeout above would prove nothing.
  EXPECT_GT(platform::headless::FrameCount(), before);
}

TEST_F(HostThread, PlainWaitsOnTheHostThreadStillWork) {
  std::thread other([&] {
    Sleep(20);
    SetEvent(event_);
  });
  EXPECT_EQ(WaitForSingleObject(event_, kHangMs), WAIT_OBJECT_0);
  other.join();
}

TEST_F(HostThread, MessageBoxGoesToTheScreen) {
  // Boxes are counted from here, since the list may already hold some. The size check below also
  // has to pass before back() is used.
  size_t before = platform::headless::MessageBoxes().size();
  EXPECT_EQ(MessageBoxW(window_, u"Could not open display.", u"Error", MB_OK | MB_ICONERROR), IDOK);
  auto boxes = platform::headless::MessageBoxes();
  ASSERT_EQ(boxes.size(), before + 1);
  EXPECT_NE(boxes.back().find("Error"), std::string::npos);
  EXPECT_NE(boxes.back().find("Could not open display."), std::string::npos);
}

}  // namespace
