// A CFrameApp whose hooks a test scripts. Every hook and the messages that
// matter are written to the fake kit's log, so one list shows the order of
// hooks and kit calls together.
#ifndef TIPSOGRAPH_TESTS_FRAME_SCRIPTED_APP_H
#define TIPSOGRAPH_TESTS_FRAME_SCRIPTED_APP_H

#include <windows.h>

#include <platform/resources.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fakes/fake_kit.h"
#include "frame/FrameApp.h"
#include "support/queue.h"

namespace frametest {

// No resources: the window icon is simply not found.
inline const platform::ResourceModule kNoResources = {nullptr, 0};

inline FrameConfig TestConfig(const char16_t* name = u"FrameTest") {
  FrameConfig config{};
  config.instance = platform::InstanceOf(kNoResources);
  config.appName = name;
  config.framesPerSecond = 100;
  config.displayFlags = 0x1000;
  config.displayMode = 1;
  config.iconId = 101;
  return config;
}

class ScriptedApp : public CFrameApp {
 public:
  explicit ScriptedApp(const FrameConfig& configuration) : CFrameApp(&configuration) {}

  std::function<HRESULT(ScriptedApp&)> onInit;
  std::function<HRESULT(ScriptedApp&)> onExit;
  std::function<HRESULT(ScriptedApp&, int call)> onCreateSurfaces;
  // Runs on the render thread; index counts the OnFrame calls from 0.
  std::function<HRESULT(ScriptedApp&, int index, DWORD flags)> onFrame;
  bool failCreate = false;
  // A message on which the window procedure calls PostQuitMessage, so that
  // WM_QUIT lands in the main thread's queue while the run goes on.
  UINT postQuitOnMessage = 0;

  std::atomic<int> frames{0};
  std::atomic<int> surfaceCalls{0};

  std::vector<DWORD> Flags() {
    std::lock_guard<std::mutex> hold(lock_);
    return flags_;
  }

  HRESULT OnInit() override {
    fakekit::Log("OnInit");
    return onInit ? onInit(*this) : 0;
  }
  HRESULT OnExit() override {
    fakekit::Log("OnExit");
    return onExit ? onExit(*this) : 0;
  }
  HRESULT OnCreateSurfaces(CGapiDisplay*, HINSTANCE) override {
    fakekit::Log("OnCreateSurfaces");
    int call = surfaceCalls++;
    return onCreateSurfaces ? onCreateSurfaces(*this, call) : 0;
  }
  HRESULT OnFrame(CGapiSurface*, DWORD frameFlags) override {
    fakekit::Log("OnFrame");
    {
      std::lock_guard<std::mutex> hold(lock_);
      flags_.push_back(frameFlags);
    }
    int index = frames++;
    if (onFrame) return onFrame(*this, index, frameFlags);
    // Without a script a run ends by itself.
    if (index >= 2) RequestQuit();
    return 0;
  }
  HRESULT OnKeyDown(DWORD key, GDKEYLIST*) override {
    fakekit::Log("OnKeyDown(" + std::to_string(key) + ")");
    return 0;
  }
  HRESULT OnKeyUp(DWORD key, GDKEYLIST*) override {
    fakekit::Log("OnKeyUp(" + std::to_string(key) + ")");
    return 0;
  }
  HRESULT OnStylusDown(LONG x, LONG y) override { return Stylus("OnStylusDown", x, y); }
  HRESULT OnStylusUp(LONG x, LONG y) override { return Stylus("OnStylusUp", x, y); }
  HRESULT OnStylusDoubleClick(LONG x, LONG y) override {
    return Stylus("OnStylusDoubleClick", x, y);
  }
  HRESULT OnStylusMove(LONG x, LONG y) override { return Stylus("OnStylusMove", x, y); }

  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_CREATE && failCreate) return -1;
    if (message == WM_DESTROY) fakekit::Log("WM_DESTROY");
    if (message == WM_FRAME_MINIMIZE) fakekit::Log("WM_FRAME_MINIMIZE");
    if (postQuitOnMessage != 0 && message == postQuitOnMessage) {
      PostQuitMessage(0);
      return 0;
    }
    return CFrameApp::WindowProc(window, message, wParam, lParam);
  }

 private:
  static HRESULT Stylus(const char* hook, LONG x, LONG y) {
    fakekit::Log(std::string(hook) + "(" + std::to_string(x) + "," + std::to_string(y) + ")");
    return 0;
  }

  std::mutex lock_;
  std::vector<DWORD> flags_;
};

// Polls until done() holds or a generous deadline passes; for driver
// threads that must wait for the frame to reach a state.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

using testsupport::DrainQueue;

inline std::string Narrow(const WCHAR* text) {
  std::string out;
  for (; *text; ++text) out.push_back(*text < 128 ? char(*text) : '?');
  return out;
}

}  // namespace frametest

#endif
