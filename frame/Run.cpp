// From start to end of one run: the single-instance check, the main window,
// the display, the render thread and the message loop, then the shutdown in
// the reverse order.
#include <windows.h>

#include "frame/FrameApp.h"

namespace {

constexpr DWORD kLoopWakeMask = QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_SENDMESSAGE;
constexpr DWORD kLoopTimeoutMs = 250;
constexpr DWORD kJoinPauseMs = 100;

}  // namespace

HRESULT CFrameApp::Run() {
  if (config.instance == nullptr || config.appName == nullptr || config.framesPerSecond == 0 ||
      windowClassName[0] == 0) {
    SetError(TEXT("Invalid configuration."), 0);
    return E_FAIL;
  }
  // The constructor has recorded why the events are missing.
  if (threadDoneEvent == nullptr || suspendedEvent == nullptr) return E_FAIL;

  // Cleared once, here: a close asked for during the start (a hook's
  // RequestQuit, the close command handled before the loop) stays asked
  // for, and the render thread then ends before its first frame.
  quitRequested = 0;

  HWND running = FindWindowW(windowClassName, config.appName);
  if (running != nullptr) {
    SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<ULONG_PTR>(running) | 1));
    return 0;
  }

  HRESULT result = CreateMainWindow();
  if (result < 0) return result;

  result = OpenFrameDisplay();
  if (result < 0) {
    DestroyMainWindow();
    return result;
  }

  result = OnInit();
  if (result >= 0) result = OnCreateSurfaces(&display, config.instance);
  if (result < 0) {
    OnExit();
    CloseFrameDisplay();
    DestroyMainWindow();
    return result;
  }

  suspendPending = 0;
  EventModify(threadDoneEvent, EVENT_RESET);
  EventModify(suspendedEvent, EVENT_RESET);

  threadHandle = CreateThread(nullptr, 0, RenderThreadMain, this, CREATE_SUSPENDED, nullptr);
  if (threadHandle == nullptr) {
    SetError(TEXT("Could not create primary thread."), HRESULT(GetLastError()));
    OnExit();
    CloseFrameDisplay();
    DestroyMainWindow();
    return E_FAIL;
  }
  timer.StartTimer(config.framesPerSecond);
  ResumeThread(threadHandle);

  MSG message;
  for (;;) {
    DWORD woke = MsgWaitForMultipleObjectsEx(1, &threadDoneEvent, kLoopTimeoutMs, kLoopWakeMask, 0);
    if (woke == WAIT_OBJECT_0) break;
    if (woke == WAIT_OBJECT_0 + 1 || woke == WAIT_TIMEOUT) {
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
          quitRequested = 1;
          break;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
      continue;
    }
    // The wait itself failed. Ask the thread to end and watch its own
    // handle instead, which is signalled when it has ended. If that wait
    // fails too, nothing says whether the thread still runs: pause for one
    // loop time and try both waits again. The loop is left only once one of
    // them has seen the thread end, so none of the clean-up below can
    // overlap with it.
    quitRequested = 1;
    DWORD ended = WaitForSingleObject(threadHandle, kLoopTimeoutMs);
    if (ended == WAIT_OBJECT_0) break;
    if (ended == WAIT_FAILED) Sleep(kLoopTimeoutMs);
  }

  WaitForSingleObject(threadHandle, INFINITE);
  // A margin for a join that returns without the thread having ended (a
  // wait that failed): the loop has then at least seen threadDoneEvent, the
  // thread's last touch of this object, and the pause lets it get out of
  // that call before the clean-up below. Paid once, at exit.
  Sleep(kJoinPauseMs);
  CloseHandle(threadHandle);
  threadHandle = nullptr;

  HRESULT exitResult = OnExit();
  HRESULT closeResult = CloseFrameDisplay();
  HRESULT destroyResult = DestroyMainWindow();
  if (exitResult < 0) return exitResult;
  if (closeResult < 0) return closeResult;
  if (destroyResult < 0) return destroyResult;
  return 0;
}

HRESULT CFrameApp::OpenFrameDisplay() {
  DWORD mode = DisplayMode();
  if (mode != 0) {
    HRESULT result = display.SetDisplayMode(mode);
    if (result < 0) {
      SetError(TEXT("Could not change display mode."), result);
      return result;
    }
  }
  HRESULT result = display.OpenDisplay(hwnd, config.displayFlags);
  if (result < 0) {
    SetError(TEXT("Could not open display."), result);
    return result;
  }
  result = display.GetBackBuffer(&backBuffer);
  if (result < 0) {
    SetError(TEXT("Could not retrieve backbuffer."), result);
    return result;
  }
  return 0;
}

HRESULT CFrameApp::CloseFrameDisplay() {
  display.CloseDisplay();
  return 0;
}
