// Whole runs of the frame on the platform, with the kit replaced by the
// logging double: the failure table of a run, and the render thread's
// behaviour seen from its hooks.
#include <windows.h>
#include <aygshell.h>

#include <gtest/gtest.h>

#include <platform/headless.h>
#include <platform/shell_state.h>
#include <platform/test_seams.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "scripted_app.h"

namespace {

using frametest::Narrow;
using frametest::ScriptedApp;
using frametest::TestConfig;
using frametest::WaitUntil;
using Calls = std::vector<std::string>;

const Calls kCleanUp = {"OnExit", "CloseDisplay", "WM_DESTROY"};

class RunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::headless::Select();
    frametest::DrainQueue();
    fakekit::Reset();
    boxesBefore = platform::headless::MessageBoxes().size();
  }
  void TearDown() override {
    // Every run registers the class anew.
    UnregisterClassW(u"FrameTest WndCls", TestConfig().instance);
  }
  size_t NewBoxes() const { return platform::headless::MessageBoxes().size() - boxesBefore; }

  size_t boxesBefore = 0;
};

struct FailureRow {
  const char* name;
  std::function<void(FrameConfig&, ScriptedApp&)> arrange;  // app is built from the config first
  std::function<void(FrameConfig&)> configure;              // before the app is built
  const char* text;
  Calls cleanUp;
  bool box;
  HRESULT result;
};

const WNDCLASSW kSameClass = [] {
  WNDCLASSW c{};
  c.lpfnWndProc = DefWindowProcW;
  c.hInstance = TestConfig().instance;
  c.lpszClassName = u"FrameTest WndCls";
  return c;
}();

TEST_F(RunTest, FailureTable) {
  const FailureRow rows[] = {
      {"no instance",
       nullptr,
       [](FrameConfig& c) { c.instance = nullptr; },
       "Invalid configuration.",
       {},
       false,
       E_FAIL},
      {"no name",
       nullptr,
       [](FrameConfig& c) { c.appName = nullptr; },
       "Invalid configuration.",
       {},
       false,
       E_FAIL},
      {"no frame rate",
       nullptr,
       [](FrameConfig& c) { c.framesPerSecond = 0; },
       "Invalid configuration.",
       {},
       false,
       E_FAIL},
      {"class taken",
       [](FrameConfig&, ScriptedApp&) { RegisterClassW(&kSameClass); },
       nullptr,
       "Could not register main window class.",
       {},
       false,
       E_FAIL},
      {"window refused",
       [](FrameConfig&, ScriptedApp& app) { app.failCreate = true; },
       nullptr,
       "Could not create main window.",
       {},
       false,
       E_FAIL},
      {"mode refused",
       [](FrameConfig&, ScriptedApp&) { fakekit::script().setDisplayMode = E_FAIL; },
       nullptr,
       "Could not change display mode.\nError code=0x80004005.",
       {"WM_DESTROY"},
       true,
       E_FAIL},
      {"display refused",
       [](FrameConfig&, ScriptedApp&) { fakekit::script().openDisplay = E_FAIL; },
       nullptr,
       "Could not open display.\nError code=0x80004005.",
       {"WM_DESTROY"},
       true,
       E_FAIL},
      {"display driver missing",
       [](FrameConfig&, ScriptedApp&) { fakekit::script().openDisplay = HRESULT(0xC8660130); },
       nullptr,
       "Missing or incorrect file: \"gx.dll\". Please copy this file to the \\windows folder on "
       "this device.",
       {"WM_DESTROY"},
       true,
       HRESULT(0xC8660130)},
      {"back buffer refused",
       [](FrameConfig&, ScriptedApp&) { fakekit::script().getBackBuffer = HRESULT(0xC8660010); },
       nullptr,
       "Could not retrieve backbuffer.\nError code=0xc8660010.",
       {"WM_DESTROY"},
       true,
       HRESULT(0xC8660010)},
      {"init fails silently",
       [](FrameConfig&, ScriptedApp& app) { app.onInit = [](ScriptedApp&) { return -5; }; },
       nullptr, "", kCleanUp, false, -5},
      {"init fails with a text",
       [](FrameConfig&, ScriptedApp& app) {
         app.onInit = [](ScriptedApp& a) {
           a.SetError(u"No memory for the artwork.", 0);
           return -6;
         };
       },
       nullptr, "No memory for the artwork.", kCleanUp, true, -6},
      {"surfaces fail",
       [](FrameConfig&, ScriptedApp& app) {
         app.onCreateSurfaces = [](ScriptedApp&, int) { return -7; };
       },
       nullptr, "", kCleanUp, false, -7},
      {"thread refused",
       [](FrameConfig&, ScriptedApp&) {
         platform::testing::FailNextCreateThread(ERROR_NOT_ENOUGH_MEMORY);
       },
       nullptr, "Could not create primary thread.\nError code=0x8.", kCleanUp, true, E_FAIL},
      {"thread refused without a code",
       [](FrameConfig&, ScriptedApp&) { platform::testing::FailNextCreateThread(0); }, nullptr,
       "Could not create primary thread.", kCleanUp, true, E_FAIL},
      {"normal end", nullptr, nullptr, "", kCleanUp, false, 0},
      {"exit hook fails",
       [](FrameConfig&, ScriptedApp& app) { app.onExit = [](ScriptedApp&) { return -8; }; },
       nullptr, "", kCleanUp, false, -8},
      {"frame fails",
       [](FrameConfig&, ScriptedApp& app) {
         app.onFrame = [](ScriptedApp&, int index, DWORD) { return index == 1 ? -9 : 0; };
       },
       nullptr, "", kCleanUp, false, 0},
  };
  for (const FailureRow& row : rows) {
    SCOPED_TRACE(row.name);
    fakekit::Reset();
    FrameConfig config = TestConfig();
    if (row.configure) row.configure(config);
    size_t boxes = platform::headless::MessageBoxes().size();
    HRESULT result;
    {
      ScriptedApp app(config);
      if (row.arrange) row.arrange(config, app);
      result = app.Run();
      EXPECT_EQ(Narrow(app.errorText), row.text);
      EXPECT_EQ(app.hwnd, nullptr);
      EXPECT_EQ(app.threadHandle, nullptr);
    }
    EXPECT_EQ(result, row.result);
    EXPECT_EQ(fakekit::CallsAmong({"OnExit", "CloseDisplay", "WM_DESTROY"}), row.cleanUp);
    EXPECT_EQ(platform::headless::MessageBoxes().size() - boxes, row.box ? 1u : 0u);
    UnregisterClassW(u"FrameTest WndCls", TestConfig().instance);
    frametest::DrainQueue();
  }
}

TEST_F(RunTest, ErrorBoxShowsTheRecordedText) {
  fakekit::script().openDisplay = E_FAIL;
  ScriptedApp app(TestConfig());
  app.Run();
  std::vector<std::string> boxes = platform::headless::MessageBoxes();
  ASSERT_FALSE(boxes.empty());
  EXPECT_NE(boxes.back().find("Error"), std::string::npos);
  EXPECT_NE(boxes.back().find("Could not open display.\nError code=0x80004005."),
            std::string::npos);
}

TEST_F(RunTest, SecondCopyBringsTheFirstForwardAndCreatesNothing) {
  RegisterClassW(&kSameClass);
  HWND first = CreateWindowExW(0, u"FrameTest WndCls", u"FrameTest", WS_VISIBLE, 0, 0, 10, 10,
                               nullptr, nullptr, TestConfig().instance, nullptr);
  ASSERT_NE(first, nullptr);
  ScriptedApp app(TestConfig());
  EXPECT_EQ(app.Run(), 0);
  EXPECT_TRUE(fakekit::Calls().empty());
  EXPECT_EQ(app.errorText[0], 0);
  EXPECT_EQ(GetForegroundWindow(), first);
  DestroyWindow(first);
}

TEST_F(RunTest, FirstFrameGetsNoFlagsAndTheLoopPacesOnTheTimer) {
  ScriptedApp app(TestConfig());
  EXPECT_EQ(app.Run(), 0);
  std::vector<DWORD> flags = app.Flags();
  ASSERT_GE(flags.size(), 3u);
  for (DWORD f : flags) EXPECT_EQ(f, 0u);
  Calls order = fakekit::CallsAmong({"OpenDisplay(4096)", "GetBackBuffer", "OnInit",
                                     "OnCreateSurfaces", "StartTimer(100)", "OnFrame"});
  ASSERT_GE(order.size(), 6u);
  EXPECT_EQ(Calls(order.begin(), order.begin() + 6),
            (Calls{"OpenDisplay(4096)", "GetBackBuffer", "OnInit", "OnCreateSurfaces",
                   "StartTimer(100)", "OnFrame"}));
  EXPECT_EQ(fakekit::Count("SetDisplayMode(1)"), 1);
}

// A close asked for while the run starts (a hook's RequestQuit, the close
// command handled before the loop) is not forgotten when the render thread
// starts: the run ends the normal way before the first frame.
TEST_F(RunTest, ACloseAskedForDuringTheStartEndsTheRunBeforeAnyFrame) {
  const std::vector<std::pair<const char*, std::function<void(ScriptedApp&)>>> asks = {
      {"RequestQuit in OnInit",
       [](ScriptedApp& a) {
         a.onInit = [](ScriptedApp& b) {
           b.RequestQuit();
           return HRESULT(0);
         };
       }},
      {"close command in OnCreateSurfaces",
       [](ScriptedApp& a) {
         a.onCreateSurfaces = [](ScriptedApp& b, int) {
           SendMessageW(b.hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
           return HRESULT(0);
         };
       }},
  };
  for (const auto& [name, arrange] : asks) {
    SCOPED_TRACE(name);
    fakekit::Reset();
    ScriptedApp app(TestConfig());
    app.onFrame = [](ScriptedApp& a, int, DWORD) {
      a.RequestQuit();
      return 0;
    };
    arrange(app);
    // Only a close asked for during the start can end this run: without
    // one it would run until the first frame asks.
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(app.frames, 0);
    Calls tail = fakekit::CallsAmong(kCleanUp);
    EXPECT_EQ(tail, kCleanUp);
    UnregisterClassW(u"FrameTest WndCls", TestConfig().instance);
  }
}

TEST_F(RunTest, SkippedFramesStillFlip) {
  ScriptedApp app(TestConfig());
  app.onFrame = [](ScriptedApp& a, int index, DWORD) {
    if (index == 0) a.SkipFrames(3);
    if (index == 1) a.RequestQuit();
    return 0;
  };
  app.Run();
  Calls seq = fakekit::CallsAmong({"OnFrame", "Flip"});
  ASSERT_GE(seq.size(), 6u);
  EXPECT_EQ(Calls(seq.begin(), seq.begin() + 6),
            (Calls{"OnFrame", "Flip", "Flip", "Flip", "Flip", "OnFrame"}));
}

TEST_F(RunTest, LostBackBufferIsFetchedForTheNextFrame) {
  ScriptedApp app(TestConfig());
  std::vector<int> generations;
  app.onFrame = [&generations](ScriptedApp& a, int index, DWORD) {
    generations.push_back(fakekit::Generation(&a.backBuffer));
    if (index == 0) fakekit::script().nextFlip = HRESULT(0xC86600F0);
    if (index == 2) a.RequestQuit();
    return 0;
  };
  app.Run();
  ASSERT_EQ(generations.size(), 3u);
  EXPECT_EQ(generations[1], generations[0] + 1);
  EXPECT_EQ(generations[2], generations[1]);
}

// Minimises from the first frame and, once the thread has parked and the
// display is suspended, activates the window again from a driver thread.
void MinimiseThenRestore(ScriptedApp& app, const std::function<void()>& whileParked) {
  std::thread driver([&app, whileParked] {
    ASSERT_TRUE(WaitUntil([] { return fakekit::Count("SuspendDisplay") == 1; }));
    EXPECT_EQ(app.active, 0);
    if (whileParked) whileParked();
    PostMessageW(app.hwnd, WM_ACTIVATE, WA_ACTIVE, 0);
  });
  app.Run();
  driver.join();
}

TEST_F(RunTest, ParkingAndResumingSetsTheResumedFlag) {
  ScriptedApp app(TestConfig());
  app.onFrame = [](ScriptedApp& a, int index, DWORD flags) {
    if (index == 0) {
      a.RequestMinimize();
      a.RequestMinimize();  // one message for both
    }
    if (flags & FRAME_FLAG_RESUMED) a.RequestQuit();
    return 0;
  };
  MinimiseThenRestore(app, nullptr);
  std::vector<DWORD> flags = app.Flags();
  ASSERT_GE(flags.size(), 2u);
  // Frames drawn before the minimise message was handled, then the first
  // one after the thread came back.
  for (size_t i = 0; i + 1 < flags.size(); ++i) EXPECT_EQ(flags[i], 0u) << i;
  EXPECT_EQ(flags.back(), 2u);
  EXPECT_EQ(fakekit::Count("WM_FRAME_MINIMIZE"), 1);
  Calls order = fakekit::CallsAmong({"CloseInput", "SuspendDisplay", "OpenInput", "ResumeDisplay",
                                     "StartTimer(100)", "OnFrame", "Flip"});
  // Parked: nothing drawn or flipped until the display is back; the last
  // frame asks to quit, so no flip follows it.
  auto parked = std::find(order.begin(), order.end(), "CloseInput");
  ASSERT_NE(parked, order.end());
  EXPECT_EQ(Calls(parked, order.end()), (Calls{"CloseInput", "SuspendDisplay", "OpenInput",
                                               "ResumeDisplay", "StartTimer(100)", "OnFrame"}));
}

TEST_F(RunTest, ModeChangeWhileParkedRunsFirstAfterActivation) {
  ScriptedApp app(TestConfig());
  app.onFrame = [](ScriptedApp& a, int index, DWORD flags) {
    if (index == 0) a.RequestMinimize();
    if (flags & FRAME_FLAG_RESUMED) a.RequestQuit();
    return 0;
  };
  MinimiseThenRestore(app, [&app] {
    app.ChangeDisplayMode(2);
    EXPECT_EQ(app.modeChangePending, 1);
  });
  Calls order = fakekit::CallsAmong({"ResumeDisplay", "SetDisplayMode(2)", "GetBackBuffer",
                                     "OnCreateSurfaces", "StartTimer(100)", "OnFrame"});
  // From the resume on: the mode change comes before the next frame.
  auto resumed = std::find(order.begin(), order.end(), "ResumeDisplay");
  ASSERT_NE(resumed, order.end());
  Calls expected = {"ResumeDisplay", "StartTimer(100)",  "SetDisplayMode(2)",
                    "GetBackBuffer", "OnCreateSurfaces", "StartTimer(100)",
                    "OnFrame"};
  EXPECT_EQ(Calls(resumed, order.end()), expected);
  EXPECT_EQ(fakekit::Count("SetDisplayMode(2)"), 1);
  EXPECT_EQ(app.modeChangePending, 0);
  EXPECT_EQ(app.Flags().back(), 2u);
}

TEST_F(RunTest, ModeChangeTellsTheStylusWhereItIs) {
  ScriptedApp app(TestConfig());
  fakekit::script().logicalDx = 1000;
  auto moves = [] {
    int count = 0;
    for (const std::string& call : fakekit::Calls()) count += call.rfind("OnStylusMove(", 0) == 0;
    return count;
  };
  // Ends three frames after the stylus has been told (a second move would
  // come by then), or, should it never be, after a hang guard of frames.
  int toldAt = -1;
  app.onFrame = [&](ScriptedApp& a, int index, DWORD) {
    if (index == 0) a.ChangeDisplayMode(2);
    if (toldAt < 0 && moves() > 0) toldAt = index;
    if ((toldAt >= 0 && index == toldAt + 3) || index == 600) a.RequestQuit();
    return 0;
  };
  app.Run();
  EXPECT_EQ(moves(), 1);
  EXPECT_EQ(app.surfaceCalls, 2);
}

TEST_F(RunTest, FailedModeChangeEndsTheRunAndShowsWhy) {
  ScriptedApp app(TestConfig());
  app.onFrame = [](ScriptedApp& a, int index, DWORD) {
    if (index == 0) {
      fakekit::script().setDisplayMode = HRESULT(0xC8660010);
      a.ChangeDisplayMode(2);
    }
    return 0;
  };
  EXPECT_EQ(app.Run(), 0);
  EXPECT_EQ(Narrow(app.errorText), "Could not change display mode.\nError code=0xc8660010.");
  EXPECT_EQ(NewBoxes(), 1u);
  EXPECT_EQ(app.frames, 1);
}

TEST_F(RunTest, FailedBackBufferAfterModeChangeEndsTheRunAndShowsWhy) {
  ScriptedApp app(TestConfig());
  app.onFrame = [](ScriptedApp& a, int index, DWORD) {
    if (index == 0) {
      fakekit::script().getBackBuffer = HRESULT(0xC8660010);
      a.ChangeDisplayMode(2);
    }
    return 0;
  };
  EXPECT_EQ(app.Run(), 0);
  EXPECT_EQ(Narrow(app.errorText), "Could not retrieve backbuffer.\nError code=0xc8660010.");
  EXPECT_EQ(NewBoxes(), 1u);
  EXPECT_EQ(app.frames, 1);
  EXPECT_EQ(app.surfaceCalls, 1);
  // The thread ends at the failed fetch: no surfaces, frame, flip or timer
  // after it, only the shutdown.
  Calls order = fakekit::CallsAmong({"SetDisplayMode(2)", "GetBackBuffer", "OnCreateSurfaces",
                                     "StartTimer(100)", "OnFrame", "Flip", "OnExit"});
  auto changed = std::find(order.begin(), order.end(), "SetDisplayMode(2)");
  ASSERT_NE(changed, order.end());
  EXPECT_EQ(Calls(changed, order.end()), (Calls{"SetDisplayMode(2)", "GetBackBuffer", "OnExit"}));
}

TEST_F(RunTest, FailedSurfacesAfterModeChangeEndTheRunQuietly) {
  ScriptedApp app(TestConfig());
  app.onCreateSurfaces = [](ScriptedApp&, int call) { return call == 1 ? -4 : 0; };
  app.onFrame = [](ScriptedApp& a, int index, DWORD) {
    if (index == 0) a.ChangeDisplayMode(2);
    return 0;
  };
  EXPECT_EQ(app.Run(), 0);
  EXPECT_EQ(app.errorText[0], 0);
  EXPECT_EQ(NewBoxes(), 0u);
  EXPECT_EQ(app.frames, 1);
  EXPECT_EQ(
      fakekit::CallsAmong({"OnCreateSurfaces", "OnExit", "CloseDisplay", "WM_DESTROY"}),
      (Calls{"OnCreateSurfaces", "OnCreateSurfaces", "OnExit", "CloseDisplay", "WM_DESTROY"}));
}

TEST_F(RunTest, QuitWhileParkedEndsTheRun) {
  ScriptedApp app(TestConfig());
  app.onFrame = [](ScriptedApp& a, int index, DWORD) {
    if (index == 0) a.RequestMinimize();
    return 0;
  };
  std::chrono::steady_clock::time_point asked;
  std::thread driver([&app, &asked] {
    ASSERT_TRUE(WaitUntil([] { return fakekit::Count("SuspendDisplay") == 1; }));
    asked = std::chrono::steady_clock::now();
    app.RequestQuit();
  });
  app.Run();
  auto took = std::chrono::steady_clock::now() - asked;
  driver.join();
  // No frame once the thread had parked.
  Calls seq = fakekit::CallsAmong({"SuspendDisplay", "OnFrame", "Flip"});
  ASSERT_FALSE(seq.empty());
  EXPECT_EQ(seq.back(), "SuspendDisplay");
  // A poll of 250 ms and the join's 100 ms; the bound only catches a hang.
  EXPECT_LT(took, std::chrono::seconds(20));
}

// WM_QUIT asks the render thread to end; the loop keeps pumping until it
// has, so what the thread posts on its way out is still handled.
TEST_F(RunTest, QuitMessageEndsTheRunThroughTheRenderThread) {
  ScriptedApp app(TestConfig());
  app.postQuitOnMessage = WM_USER + 3;
  app.onFrame = [](ScriptedApp& a, int index, DWORD) {
    if (index == 0) PostMessageW(a.hwnd, WM_USER + 3, 0, 0);
    if (WaitUntil([&a] { return a.quitRequested != 0; }, 2000)) {
      PostMessageW(a.hwnd, WM_LBUTTONDOWN, 0, MAKELPARAM(3, 4));
      Sleep(50);
    }
    return 0;
  };
  EXPECT_EQ(app.Run(), 0);
  EXPECT_EQ(app.frames, 1);
  EXPECT_EQ(fakekit::CallsAmong({"OnStylusDown(3,4)", "OnExit"}),
            (Calls{"OnStylusDown(3,4)", "OnExit"}));
}

// While the program runs its window covers the screen with the taskbar,
// input-panel button and start icon hidden; at the end they are shown
// again before the error box appears. The class asks for double clicks
// exactly when the configuration does.
TEST_F(RunTest, FullScreenWhileRunningAndTheClassStyle) {
  constexpr DWORD kHideAll = SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON | SHFS_HIDESTARTICON;
  constexpr DWORD kShowAll = SHFS_SHOWTASKBAR | SHFS_SHOWSIPBUTTON | SHFS_SHOWSTARTICON;
  struct Case {
    INT doubleClicks;
    DWORD style;
  };
  const Case cases[] = {{0, CS_HREDRAW | CS_VREDRAW},
                        {1, CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS},
                        {-1, CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.doubleClicks);
    fakekit::Reset();
    FrameConfig config = TestConfig();
    config.doubleClicks = c.doubleClicks;
    ScriptedApp app(config);
    platform::shell::WindowState running;
    bool taskbarWhileRunning = true;
    DWORD style = 0;
    app.onFrame = [&](ScriptedApp& a, int, DWORD) {
      running = platform::shell::StateOf(a.hwnd);
      taskbarWhileRunning = platform::shell::TaskbarVisible();
      style = GetClassLongW(a.hwnd, GCL_STYLE);
      a.SetError(u"Shown at the end.", 0);
      a.RequestQuit();
      return 0;
    };
    platform::shell::WindowState atBox;
    bool taskbarAtBox = false;
    int boxes = 0;
    platform::testing::WatchMessageBox([&](LPCWSTR) {
      ++boxes;
      atBox = platform::shell::StateOf(app.hwnd);
      taskbarAtBox = platform::shell::TaskbarVisible();
    });
    EXPECT_EQ(app.Run(), 0);
    platform::testing::WatchMessageBox(nullptr);

    EXPECT_EQ(style, c.style);
    EXPECT_TRUE(running.visible);
    EXPECT_EQ(running.lastFullScreenFlags, kHideAll);
    EXPECT_TRUE(running.taskbarHidden && running.sipButtonHidden && running.startIconHidden);
    EXPECT_EQ(running.rect.left, 0);
    EXPECT_EQ(running.rect.top, 0);
    EXPECT_EQ(running.rect.right, 240);
    EXPECT_EQ(running.rect.bottom, 320);
    EXPECT_FALSE(taskbarWhileRunning);

    ASSERT_EQ(boxes, 1);
    EXPECT_TRUE(atBox.exists);  // the box comes before the window goes
    EXPECT_EQ(atBox.lastFullScreenFlags, kShowAll);
    EXPECT_FALSE(atBox.taskbarHidden || atBox.sipButtonHidden || atBox.startIconHidden);
    EXPECT_TRUE(taskbarAtBox);
    UnregisterClassW(u"FrameTest WndCls", TestConfig().instance);
    frametest::DrainQueue();
  }
}

// When the loop's wait fails and so does the wait on the thread's own
// handle, the loop asks the thread to end and keeps waiting: the shutdown
// begins only after the thread has ended. The frame in progress holds the
// thread for a while, so that a loop that left early would run OnExit
// beside it.
TEST_F(RunTest, FailingWaitsNeverStartTheShutdownBesideTheThread) {
  ScriptedApp app(TestConfig());
  std::atomic<bool> inFrame{false}, exited{false}, exitBesideFrame{false};
  app.onExit = [&](ScriptedApp&) {
    if (inFrame) exitBesideFrame = true;
    exited = true;
    return 0;
  };
  app.onFrame = [&](ScriptedApp& a, int index, DWORD) {
    if (index > 0) return 0;
    inFrame = true;
    platform::testing::FailWaitsOn(a.threadDoneEvent, -1);
    platform::testing::FailWaitsOn(a.threadHandle, 3);
    EXPECT_TRUE(WaitUntil([&a] { return a.quitRequested != 0; }));
    // Holds the thread here; a shutdown that came early ends the hold.
    WaitUntil([&exited] { return exited.load(); }, 1500);
    inFrame = false;
    return 0;
  };
  HANDLE done = app.threadDoneEvent;
  EXPECT_EQ(app.Run(), 0);
  platform::testing::FailWaitsOn(done, 0);
  EXPECT_TRUE(exited);
  EXPECT_FALSE(exitBesideFrame);
  EXPECT_EQ(app.frames, 1);
  EXPECT_EQ(fakekit::CallsAmong({"OnFrame", "OnExit", "CloseDisplay", "WM_DESTROY"}),
            (Calls{"OnFrame", "OnExit", "CloseDisplay", "WM_DESTROY"}));
}

// The render thread on its own, with the window procedure's part played
// by the test.
class RenderThreadTest : public ::testing::Test {
 protected:
  void SetUp() override { fakekit::Reset(); }
  static bool IsSet(HANDLE event) { return WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }
  static DWORD Finish(HANDLE thread) {
    EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    DWORD code = 0xDEAD;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    CloseHandle(thread);
    return code;
  }
};

// A quit asked before the thread's first step: it ends with 0, calls
// nothing of the kit or the application, and sets both events.
TEST_F(RenderThreadTest, QuitBeforeItStarts) {
  ScriptedApp app(TestConfig());
  app.modeChangePending = 1;
  app.minimizePending = 1;
  app.quitRequested = 1;
  HANDLE thread = CreateThread(nullptr, 0, RenderThreadMain, &app, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(Finish(thread), 0u);
  EXPECT_EQ(fakekit::Calls(), Calls{});
  EXPECT_TRUE(IsSet(app.threadDoneEvent));
  EXPECT_TRUE(IsSet(app.suspendedEvent));
  // Neither pending request was taken up.
  EXPECT_EQ(app.modeChangePending, 1);
  EXPECT_EQ(app.minimizePending, 1);
}

// Parked, the thread has told the waiting window procedure so; a quit then
// ends it, and on its way out it sets both events again.
TEST_F(RenderThreadTest, QuitWhileParkedSetsBothEvents) {
  ScriptedApp app(TestConfig());
  app.suspendPending = 1;
  app.active = 0;
  HANDLE thread = CreateThread(nullptr, 0, RenderThreadMain, &app, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  ASSERT_EQ(WaitForSingleObject(app.suspendedEvent, 10000), WAIT_OBJECT_0);  // parked
  EXPECT_FALSE(IsSet(app.threadDoneEvent));
  app.RequestQuit();
  EXPECT_EQ(Finish(thread), 0u);
  EXPECT_TRUE(IsSet(app.threadDoneEvent));
  EXPECT_TRUE(IsSet(app.suspendedEvent));
  EXPECT_EQ(fakekit::Calls(), Calls{});  // nothing drawn while inactive
}

}  // namespace
