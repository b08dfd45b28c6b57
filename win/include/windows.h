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
// The device program on a desktop (win/desktop.cpp and its neighbours):
// - its top-level window is an ordinary one, never topmost: a title bar,
//   the window menu, minimise and close, its client area the device screen
//   at the desktop scale, centred on the work area of the monitor under the
//   cursor, shown the way the start asked (minimised, for one);
// - its window class has the arrow for a cursor when it names none;
// - the scale follows the monitor's DPI, and the window takes the new
//   monitor's scale when it is moved to another DPI;
// - the screen it measures (SM_CXSCREEN, SM_CYSCREEN) is that client area,
//   and moving its window to the whole screen sizes the client area to it
//   where the window already is;
// - its look for a running copy of itself is decided by a mutex of the
//   session, taken before any window is made (win/single_instance.h);
// - taking the foreground back when the user goes to another window does
//   nothing; raising a running copy (its handle with the lowest bit set)
//   restores it if minimised and brings it to the front;
// - the handheld shell's taskbar, found by its class names, is not there;
// - its top-level window answers the end of the user's session, saving
//   first (win/session_end.h);
// - the registry is the user's too: a number stored as REG_DWORD or
//   REG_QWORD is read as its decimal text and written back as a number, a
//   value longer than the reader's buffer reads as an empty text, the key is
//   opened to query and set values only, and a write that fails is told to
//   the user (win/registry_values.cpp).
// Code that needs the desktop's own calls defines
// TIPSOGRAPH_WIN_DESKTOP_CALLS before including this header.

namespace tipsograph_win {

// The device screen's size on this desktop, in desktop pixels per device
// pixel: the scale of the program's window, or before it is made, the one
// it will get on the monitor under the cursor.
int DeviceScale();

// The scale for a monitor of dpi whose work area is work: requested (1 to
// 8, from TIPSOGRAPH_SCALE) or, when that is 0, two device pixels per 96
// DPI rounded down; made smaller while the window would not fit the work
// area. At least 1.
int ScaleForDpi(UINT dpi, int requested, const RECT& work);

// The start's show command (wWinMain's nCmdShow), taken by the program's
// first visible window.
void SetStartShow(int show);

// Waits until the user has read what a failed registry write told them.
void AwaitWriteFailureReport();

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID parameter);
ATOM RegisterClassW(const WNDCLASSW* windowClass);
int GetSystemMetrics(int index);
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL SetForegroundWindow(HWND window);
HWND FindWindowW(LPCWSTR className, LPCWSTR title);
LONG RegCreateKeyExW(HKEY parent, LPCWSTR path, DWORD reserved, LPWSTR keyClass, DWORD options,
                     REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY key, LPDWORD disposition);
LONG RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                      LPDWORD size);
LONG RegSetValueExW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data,
                    DWORD size);

}  // namespace tipsograph_win

#ifndef TIPSOGRAPH_WIN_DESKTOP_CALLS
#undef CreateWindowExW
#define CreateWindowExW(...) ::tipsograph_win::CreateWindowExW(__VA_ARGS__)
#define RegisterClassW(windowClass) ::tipsograph_win::RegisterClassW(windowClass)
#define GetSystemMetrics(index) ::tipsograph_win::GetSystemMetrics(index)
#define MoveWindow(...) ::tipsograph_win::MoveWindow(__VA_ARGS__)
#define SetForegroundWindow(window) ::tipsograph_win::SetForegroundWindow(window)
#define FindWindowW(className, title) ::tipsograph_win::FindWindowW(className, title)
#define RegCreateKeyExW(...) ::tipsograph_win::RegCreateKeyExW(__VA_ARGS__)
#define RegQueryValueExW(...) ::tipsograph_win::RegQueryValueExW(__VA_ARGS__)
#define RegSetValueExW(...) ::tipsograph_win::RegSetValueExW(__VA_ARGS__)
#endif

#endif
