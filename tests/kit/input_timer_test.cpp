// Key input from the platform's key state, and the frame timer's schedule.
#include <gtest/gtest.h>
#include <platform/headless.h>

#include <chrono>
#include <thread>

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

TEST(Timer, KeepsTwentyFramesASecond) {
  CGapiTimer timer;
  ASSERT_EQ(timer.StartTimer(20), S_OK);
  auto start = Clock::now();
  int late = 0;
  for (int i = 0; i < 60; ++i) late += timer.WaitForNextFrame() == GDINFO_FRAMELATE;
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // 60 frames at 20 per second: 3 s; generous for a loaded machine.
  EXPECT_GT(seconds, 2.9);
  EXPECT_LT(seconds, 4.5);
  EXPECT_LE(late, 6);
}

TEST(Timer, LongFrameIsLateOnceAndTheScheduleStartsAgainFromNow) {
  CGapiTimer timer;
  ASSERT_EQ(timer.StartTimer(20), S_OK);
  ASSERT_EQ(timer.WaitForNextFrame(), S_OK);
  std::this_thread::sleep_for(std::chrono::milliseconds(180));  // over three frames
  auto before = Clock::now();
  EXPECT_EQ(timer.WaitForNextFrame(), GDINFO_FRAMELATE);
  EXPECT_LT(Clock::now() - before, std::chrono::milliseconds(20));  // at once
  // No catching up: the next frame is a whole period away.
  before = Clock::now();
  EXPECT_EQ(timer.WaitForNextFrame(), S_OK);
  EXPECT_GT(Clock::now() - before, std::chrono::milliseconds(35));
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
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(timer.StartTimer(DWORD(200 + i)), S_OK);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  stop.store(true);
  render.join();
  EXPECT_GT(frames.load(), 5);
  EXPECT_EQ(odd.load(), 0);
}

}  // namespace
}  // namespace kittest
