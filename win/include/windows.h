// The desktop's own <windows.h>, and what the handheld program finds in its
// device's: the event call that sets, resets or pulses, the entry point's
// handheld signature, the device's wide-to-narrow conversion, and the
// desktop meaning of the calls that make a
// device program own the whole screen. This folder is on -isystem before
// the toolchain's headers; #include_next reaches the real one.
#ifndef TIPSOGRAPH_WIN_WINDOWS_H
#define TIPSOGRAPH_WIN_WINDOWS_H

#include_next <windows.h>

// ---------------------------------------------------------------------------
// Events: the handheld sets, resets and pulses an event through one call.

#define EVENT_PULSE 1
#define EVENT_RESET 2
#define EVENT_SET 3

inline BOOL EventModify(HANDLE event, DWORD action) {
  switch (action) {
    case EVENT_SET:
      return SetEvent(event);
    case EVENT_RESET:
      return ResetEvent(event);
    case EVENT_PULSE:
      return PulseEvent(event);
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
}

// ---------------------------------------------------------------------------
// The entry: the handheld's WinMain takes the command line as wide text. The
// program's WinMain is reached from the desktop's wWinMain (win/entry.cpp).

#undef WinMain
#define WinMain TipsographDeviceWinMain
int WINAPI TipsographDeviceWinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine,
                                   int show);

// ---------------------------------------------------------------------------
// Wide text to single bytes as the device converts it (the desktop
// runtime's conversion stops at a character beyond the single-byte range
// and leaves the text unterminated).

#include <stdlib.h>

#include <platform/device_wcstombs.h>

#define wcstombs(dst, src, max) platform::text::DeviceWcstombs(dst, src, max)

// ---------------------------------------------------------------------------
// The device program on a desktop (win/desktop.cpp):
// - its top-level window is an ordinary one, never topmost: a title bar,
//   the window menu, minimise and close, its client area the device screen
//   at the desktop scale, centred on the work area;
// - the screen it measures (SM_CXSCREEN, SM_CYSCREEN) is that client area,
//   and moving its window to the whole screen sizes the client area to it
//   where the window already is;
// - taking the foreground back when the user goes to another window does
//   nothing; raising a running copy (its handle with the lowest bit set)
//   restores it if minimised and brings it to the front;
// - the handheld shell's taskbar, found by its class names, is not there;
// - its top-level window answers the end of the user's session, saving
//   first (win/session_end.h).
// Code that needs the desktop's own calls defines
// TIPSOGRAPH_WIN_DESKTOP_CALLS before including this header.

namespace tipsograph_win {

// The device screen's size on this desktop, in desktop pixels per device
// pixel: TIPSOGRAPH_SCALE (1 to 8, default 2), made smaller while the
// window would not fit the work area of the primary monitor.
int DeviceScale();

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID parameter);
int GetSystemMetrics(int index);
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL SetForegroundWindow(HWND window);
HWND FindWindowW(LPCWSTR className, LPCWSTR title);

}  // namespace tipsograph_win

#ifndef TIPSOGRAPH_WIN_DESKTOP_CALLS
#undef CreateWindowExW
#define CreateWindowExW(...) ::tipsograph_win::CreateWindowExW(__VA_ARGS__)
#define GetSystemMetrics(index) ::tipsograph_win::GetSystemMetrics(index)
#define MoveWindow(...) ::tipsograph_win::MoveWindow(__VA_ARGS__)
#define SetForegroundWindow(window) ::tipsograph_win::SetForegroundWindow(window)
#define FindWindowW(className, title) ::tipsograph_win::FindWindowW(className, title)
#endif

#endif
