// Key input from the platform's key state, and the frame timer's schedule.
#include <gtest/gtest.h>
#include <platform/headless.h>

#include <chrono>
#include <thread>

#include "kit/frame_schedule.h"
#include "kit_fixtures.h"

namespace kittest {
namespace {

LRESULT CALLBACK PlainWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return DefWindowProcW(w, m, wp, lp);
}

void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

TEST(Input, KeyListFollowsThePanelKeysWhileOpen) {
  platform::headless::Select();
  // The platform's CreateWindowExW can hang on a thread's very first
  // platform call; make this thread known to it first.
  GetCurrentThreadId();
  WNDCLASSW wc{};
  wc.lpfnWndProc = PlainWindowProc;
  wc.lpszClassName = u"KitInputTest";
  RegisterClassW(&wc);
  HWND window = CreateWindowExW(0, u"KitInputTest", u"Kit input", WS_VISIBLE, 0, 0, 240, 320,
                                nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  CGapiDisplay display;
  ASSERT_EQ(display.OpenDisplay(window, GDDISPLAY_FULLSCREEN), S_OK);

  CGapiInput input;
  GDKEYLIST keys;
  platform::headless::Key(VK_LEFT, true);
  platform::headless::Key('A', true);
  Pump();
  // Closed (as it starts): all zero.
  std::memset(keys.keyDown, 0xEE, sizeof keys.keyDown);
  EXPECT_LT(input.GetKeyList(&keys), 0);
  for (BYTE b : keys.keyDown) ASSERT_EQ(b, 0);

  ASSERT_EQ(input.OpenInput(), S_OK);
  ASSERT_EQ(input.GetKeyList(&keys), S_OK);
  for (int vk = 0; vk < 256; ++vk) {
    EXPECT_EQ(keys.keyDown[vk] != 0, vk == VK_LEFT || vk == 'A') << vk;
  }
  platform::headless::Key(VK_LEFT, false);
  Pump();
  ASSERT_EQ(input.GetKeyList(&keys), S_OK);
  EXPECT_EQ(keys.keyDown[VK_LEFT], 0);
  EXPECT_NE(keys.keyDown['A'], 0);

  ASSERT_EQ(input.CloseInput(), S_OK);
  EXPECT_LT(input.GetKeyList(&keys), 0);
  EXPECT_EQ(keys.keyDown['A'], 0);
  EXPECT_LT(input.GetKeyList(nullptr), 0);

  platform::headless::Key('A', false);
  Pump();
  display.CloseDisplay();
  DestroyWindow(window);
}

using Clock = std::chrono::steady_clock;

// The schedule, as a function of the clock (times in ns, period 50).
TEST(FrameSchedule, EachWaitAsAFunctionOfTheTime) {
  struct Case {
    const char* what;
    int64_t due, now;
    bool late;
    int64_t sleepUntil, nextDue;
  } cases[] = {
      {"early: sleeps to the frame time", 1000, 990, false, 1000, 1050},
      {"exactly on time", 1000, 1000, false, 1000, 1050},
      {"one tick late", 1000, 1001, true, 1001, 1051},
      {"over three frames late: no catching up", 1000, 1180, true, 1180, 1230},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const kit::FrameStep step = kit::NextFrame(c.due, 50, c.now);
    EXPECT_EQ(step.late, c.late);
    EXPECT_EQ(step.sleepUntil, c.sleepUntil);
    EXPECT_EQ(step.nextDue, c.nextDue);
  }
}

TEST(FrameSchedule, OnTimeFramesKeepTheRateAndALateOneRestartsIt) {
  // Frames that each end at their due time stay on a grid of the period;
  // after a long frame the grid starts again from the time it ended.
  int64_t due = 50;
  for (int i = 0; i < 5; ++i) {
    const kit::FrameStep step = kit::NextFrame(due, 50, due - 7);
    EXPECT_FALSE(step.late);
    due = step.nextDue;
  }
  EXPECT_EQ(due, 300);
  kit::FrameStep late = kit::NextFrame(due, 50, 430);
  EXPECT_TRUE(late.late);
  EXPECT_EQ(late.nextDue, 480);
  EXPECT_FALSE(kit::NextFrame(late.nextDue, 50, 431).late);
}

TEST(Timer, AWaitPastItsFrameTimeIsLate) {
  CGapiTimer timer;
  ASSERT_EQ(timer.StartTimer(1000), S_OK);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // twenty frame times
  EXPECT_EQ(timer.WaitForNextFrame(), GDINFO_FRAMELATE);
}

// The one check of the real clock: sixty frames at twenty a second take at
// least their three seconds (a wait never ends early); the upper bound only
// catches a timer that hangs.
TEST(Timer, TwentyFramesASecondOnTheRealClock) {
  CGapiTimer timer;
  ASSERT_EQ(timer.StartTimer(20), S_OK);
  auto start = Clock::now();
  for (int i = 0; i < 60; ++i) {
    HRESULT r = timer.WaitForNextFrame();
    ASSERT_TRUE(r == S_OK || r == GDINFO_FRAMELATE) << r;
  }
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  EXPECT_GT(seconds, 2.9);
  EXPECT_LT(seconds, 60.0);
}

// A rate the schedule cannot keep is held to one frame a millisecond: the
// timer starts, and its waits still sleep, so a render loop on it never
// spins. Every wait ends at or after its frame time, so fifty of them take
// at least fifty milliseconds.
TEST(Timer, RatesAboveAThousandAreHeldToOneFrameAMillisecond) {
  for (DWORD rate : {1001u, 1000000u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(rate);
    CGapiTimer timer;
    auto start = Clock::now();
    ASSERT_EQ(timer.StartTimer(rate), S_OK);
    for (int i = 0; i < 50; ++i) {
      HRESULT r = timer.WaitForNextFrame();
      ASSERT_TRUE(r == S_OK || r == GDINFO_FRAMELATE) << r;
    }
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(50));
  }
}

TEST(Timer, NeedsARateBeforeWaiting) {
  CGapiTimer timer;
  EXPECT_LT(timer.WaitForNextFrame(), 0);
  EXPECT_LT(timer.StartTimer(0), 0);
  EXPECT_LT(timer.WaitForNextFrame(), 0);
}

// StartTimer on one thread while the other waits on the schedule: race
// free under ThreadSanitizer, and every wait is a frame or a late frame.
TEST(Timer, RestartFromAnotherThread) {
  CGapiTimer timer;
  ASSERT_EQ(timer.StartTimer(200), S_OK);
  std::atomic<bool> stop{false};
  std::atomic<int> frames{0}, odd{0};
  std::thread render([&] {
    while (!stop.load()) {
      HRESULT r = timer.WaitForNextFrame();
      frames += 1;
      if (r != S_OK && r != GDINFO_FRAMELATE) odd += 1;
    }
  });
  // Each restart waits until the render thread has ended a wait since the
  // last one, however slowly the machine schedules it.
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(timer.StartTimer(DWORD(200 + i)), S_OK);
    const int seen = frames.load();
    while (frames.load() == seen && Clock::now() < deadline) std::this_thread::yield();
  }
  stop.store(true);
  render.join();
  EXPECT_GE(frames.load(), 20);
  EXPECT_EQ(odd.load(), 0);
}

}  // namespace
}  // namespace kittest
