// Minimise, restore and quit requested from both threads in random order:
// every run must end with the render thread joined (and, under
// ThreadSanitizer, without a report). The frame's minimise message is only
// ever posted by the render thread, so the driver asks for a minimise the
// way an application does.
#include <windows.h>

#include <gtest/gtest.h>

#include <platform/headless.h>

#include <atomic>
#include <random>
#include <thread>

#include "scripted_app.h"

namespace {

using frametest::ScriptedApp;
using frametest::TestConfig;

TEST(HandshakeStressTest, EveryRunEnds) {
  platform::headless::Select();
  for (unsigned seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    fakekit::Reset();
    frametest::DrainQueue();
    FrameConfig config = TestConfig(u"StressTest");
    config.framesPerSecond = 500;
    ScriptedApp app(config);
    std::atomic<bool> running{true};
    // The window as the main thread created it; the driver never reads the
    // application's own field, which the main thread clears at the end.
    std::atomic<HWND> target{nullptr};
    app.onInit = [&target](ScriptedApp& a) {
      target = a.hwnd;
      return 0;
    };
    app.onFrame = [seed](ScriptedApp& a, int index, DWORD) {
      std::minstd_rand random(seed * 7919u + unsigned(index));
      switch (random() % 8) {
        case 0:
          a.RequestMinimize();
          break;
        case 1:
          if (index > 40) a.RequestQuit();
          break;
        default:
          break;
      }
      return 0;
    };
    std::thread driver([&app, &running, &target, seed] {
      std::minstd_rand random(seed);
      frametest::WaitUntil([&target, &running] { return target.load() != nullptr || !running; });
      HWND window = target;
      for (int step = 0; step < 60 && running; ++step) {
        switch (random() % 4) {
          case 0:
            app.RequestMinimize();
            break;
          case 1:
            PostMessageW(window, WM_ACTIVATE, WA_ACTIVE, 0);
            break;
          case 2:
            app.SkipFrames(1 + random() % 3);
            break;
          default:
            PostMessageW(window, WM_ACTIVATE, WA_INACTIVE, 0);
            break;
        }
        Sleep(random() % 4);
      }
      // Restore once more, then quit from this side.
      if (running) PostMessageW(window, WM_ACTIVATE, WA_ACTIVE, 0);
      app.RequestQuit();
    });
    EXPECT_EQ(app.Run(), 0);
    running = false;
    // The run got as far as its window (a minimise may come before any
    // frame, so the frame count proves nothing).
    EXPECT_NE(target.load(), nullptr);
    driver.join();
    EXPECT_EQ(app.threadHandle, nullptr);
    EXPECT_EQ(app.hwnd, nullptr);
    UnregisterClassW(u"StressTest WndCls", config.instance);
  }
}

}  // namespace
