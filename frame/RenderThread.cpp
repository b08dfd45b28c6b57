// The render thread: display-mode changes, minimise requests, one OnFrame
// and one flip per frame time, and parking while the application is
// inactive. It talks to the main thread only through the shared words, two
// events and posted messages; every test reads the word's current value.
#include <windows.h>

#include "frame/FrameApp.h"

namespace {

constexpr DWORD kParkPollMs = 250;
constexpr DWORD kModeSettleMs = 10;

// Applies a pending display-mode change. False when the thread must end.
bool ChangeMode(CFrameApp* app) {
  HRESULT result = app->display.SetDisplayMode(app->DisplayMode());
  if (result < 0) {
    app->SetError(TEXT("Could not change display mode."), result);
    return false;
  }
  result = app->display.GetBackBuffer(&app->backBuffer);
  if (result < 0) {
    app->SetError(TEXT("Could not retrieve backbuffer."), result);
    return false;
  }
  // The hook reports its own failure.
  if (app->OnCreateSurfaces(&app->display, app->config.instance) < 0) return false;

  // Let the application see the stylus where it now is, in the new mode's
  // coordinates.
  POINT cursor = {0, 0};
  GetCursorPos(&cursor);
  PostMessageW(app->hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(cursor.x, cursor.y));
  Sleep(kModeSettleMs);
  app->timer.StartTimer(app->config.framesPerSecond);
  app->modeChangePending = 0;
  return true;
}

}  // namespace

DWORD WINAPI RenderThreadMain(LPVOID parameter) {
  auto* app = static_cast<CFrameApp*>(parameter);
  DWORD frameFlags = 0;

  if (!app->quitRequested) {
    for (;;) {
      if (app->modeChangePending && !ChangeMode(app)) break;

      if (!app->quitRequested && app->minimizePending) {
        PostMessageW(app->hwnd, WM_FRAME_MINIMIZE, 0, 0);
        app->minimizePending = 0;
      }

      if (!app->quitRequested && app->active) {
        if (app->framesToSkip != 0) {
          --app->framesToSkip;
        } else if (app->OnFrame(&app->backBuffer, frameFlags) < 0) {
          break;
        }
      }

      if (!app->quitRequested && app->active) {
        if (app->display.Flip() == GDERR_BACKBUFFERLOST)
          app->display.GetBackBuffer(&app->backBuffer);
      }

      frameFlags &= ~FRAME_FLAG_LATE;
      if (!app->quitRequested && app->active) {
        if (app->timer.WaitForNextFrame() == GDINFO_FRAMELATE) {
          frameFlags |= FRAME_FLAG_LATE;
          Sleep(1);
        }
      }

      // active is read before suspendPending: a thread that sees the
      // application inactive also sees the window procedure waiting.
      frameFlags &= ~FRAME_FLAG_RESUMED;
      if (!app->quitRequested && !app->active) {
        if (app->suspendPending) EventModify(app->suspendedEvent, EVENT_SET);
        while (!app->quitRequested && !app->active) Sleep(kParkPollMs);
        frameFlags |= FRAME_FLAG_RESUMED;
      }

      if (app->quitRequested) break;
    }
  }

  // suspendedEvent first: it releases a window procedure that waits for
  // the thread to park when the thread ends instead.
  EventModify(app->suspendedEvent, EVENT_SET);
  EventModify(app->threadDoneEvent, EVENT_SET);
  return 0;
}
