// The main window's messages: activation and the frame's own minimise,
// the close command, and key and stylus input routed to the hooks in
// logical display coordinates.
#include <windows.h>

#include "frame/FrameApp.h"

namespace {

constexpr LPARAM kKeyWasDown = 0x40000000;
constexpr WPARAM kSystemCommandMask = 0xFFF0;

// The panel point of a stylus message, in logical display coordinates.
POINT LogicalPoint(CGapiDisplay& display, LPARAM lParam) {
  POINT point = {LONG(LOWORD(lParam)), LONG(HIWORD(lParam))};
  display.DeviceToLogical(&point);
  return point;
}

}  // namespace

LRESULT CFrameApp::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      return 0;

    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;

    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE) {
        if (!active) {
          SetFullScreen(window, TRUE);
          input.OpenInput();
          display.ResumeDisplay();
          timer.StartTimer(config.framesPerSecond);
          // Last: this releases the parked render thread.
          active = 1;
        }
      } else if (!quitRequested && active) {
        // On the device the program keeps the foreground while it runs.
        SetForegroundWindow(window);
      }
      return 0;

    case WM_KEYDOWN: {
      if (lParam & kKeyWasDown) return 0;
      GDKEYLIST keys;
      input.GetKeyList(&keys);
      OnKeyDown(DWORD(wParam), &keys);
      return 0;
    }

    case WM_KEYUP: {
      GDKEYLIST keys;
      input.GetKeyList(&keys);
      OnKeyUp(DWORD(wParam), &keys);
      return 0;
    }

    case WM_SYSCOMMAND:
      if ((wParam & kSystemCommandMask) == SC_CLOSE) {
        quitRequested = 1;
        return 0;
      }
      return DefWindowProcW(window, message, wParam, lParam);

    case WM_MOUSEMOVE: {
      if (!active) return DefWindowProcW(window, message, wParam, lParam);
      POINT point = LogicalPoint(display, lParam);
      OnStylusMove(point.x, point.y);
      return 0;
    }

    case WM_LBUTTONDOWN: {
      POINT point = LogicalPoint(display, lParam);
      OnStylusDown(point.x, point.y);
      return 0;
    }

    case WM_LBUTTONUP: {
      POINT point = LogicalPoint(display, lParam);
      OnStylusUp(point.x, point.y);
      return 0;
    }

    case WM_LBUTTONDBLCLK: {
      POINT point = LogicalPoint(display, lParam);
      OnStylusDoubleClick(point.x, point.y);
      return 0;
    }

    case WM_FRAME_MINIMIZE:
      if (!active) return 0;
      // suspendPending before active: the render thread reads them the
      // other way round.
      suspendPending = 1;
      active = 0;
      WaitForSingleObject(suspendedEvent, INFINITE);
      SetFullScreen(window, FALSE);
      ShowWindow(window, SW_MINIMIZE);
      input.CloseInput();
      display.SuspendDisplay();
      return 0;

    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}
