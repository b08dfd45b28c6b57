// The device program's window on a desktop: the calls of the program that
// would make it own the whole screen, given their desktop meaning (see
// win/include/windows.h).
#define TIPSOGRAPH_WIN_DESKTOP_CALLS
#include <windows.h>

#include <platform/panel_geometry.h>

#include <cwchar>

#include "session_end.h"

namespace tipsograph_win {
namespace {

constexpr int kPanelWidth = platform::kScreenWidth;
constexpr int kPanelHeight = platform::kScreenHeight;

// What the device window becomes: a title bar with the window menu,
// minimise and close; no sizing border, no maximise (the device screen has
// one size).
constexpr DWORD kDesktopStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

RECT WorkArea() {
  RECT area = {0, 0, 0, 0};
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0) || area.right <= area.left ||
      area.bottom <= area.top) {
    area = {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  }
  return area;
}

// The outer size of a window of the desktop style whose client area is
// width x height.
SIZE OuterSize(DWORD style, DWORD exStyle, int width, int height) {
  RECT rect = {0, 0, width, height};
  AdjustWindowRectEx(&rect, style, FALSE, exStyle);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

// The device program's own top-level windows: not children, not owned.
bool IsDeviceTopLevel(DWORD style, HWND parent) {
  return parent == nullptr && (style & WS_CHILD) == 0;
}

bool IsOwnTopLevel(HWND window) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  return process == GetCurrentProcessId() && GetParent(window) == nullptr &&
         (GetWindowLongW(window, GWL_STYLE) & WS_CHILD) == 0;
}

// Gives window a client area of width x height, where it is.
BOOL SizeClientArea(HWND window, int width, int height, BOOL repaint) {
  const DWORD flags = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW);
  const DWORD style = DWORD(GetWindowLongW(window, GWL_STYLE));
  const DWORD exStyle = DWORD(GetWindowLongW(window, GWL_EXSTYLE));
  const SIZE outer = OuterSize(style, exStyle, width, height);
  if (!SetWindowPos(window, nullptr, 0, 0, outer.cx, outer.cy, flags)) return FALSE;
  // The frame's real size may differ from the estimate (a title bar that
  // wraps its menu, another DPI): correct by what the client area missed.
  RECT client = {0, 0, 0, 0};
  RECT frame = {0, 0, 0, 0};
  if (!GetClientRect(window, &client) || !GetWindowRect(window, &frame)) return FALSE;
  const int missX = width - (client.right - client.left);
  const int missY = height - (client.bottom - client.top);
  if (missX == 0 && missY == 0) return TRUE;
  return SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left + missX,
                      frame.bottom - frame.top + missY, flags);
}

}  // namespace

int DeviceScale() {
  static const int scale = [] {
    const RECT area = WorkArea();
    int s = platform::RequestedScale();
    for (; s > 1; --s) {
      const SIZE outer = OuterSize(kDesktopStyle, 0, kPanelWidth * s, kPanelHeight * s);
      if (outer.cx <= area.right - area.left && outer.cy <= area.bottom - area.top) break;
    }
    return s;
  }();
  return scale;
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID parameter) {
  if (IsDeviceTopLevel(style, parent)) {
    exStyle &= ~DWORD(WS_EX_TOPMOST);
    style = (style & (WS_VISIBLE | WS_DISABLED)) | kDesktopStyle;
    const int scale = DeviceScale();
    const SIZE outer = OuterSize(style, exStyle, kPanelWidth * scale, kPanelHeight * scale);
    const RECT area = WorkArea();
    width = outer.cx;
    height = outer.cy;
    x = area.left + (area.right - area.left - width) / 2;
    y = area.top + (area.bottom - area.top - height) / 2;
    if (x < area.left) x = area.left;
    if (y < area.top) y = area.top;
  }
  HWND window = ::CreateWindowExW(exStyle, className, title, style, x, y, width, height, parent,
                                  menu, instance, parameter);
  // The client area is exactly the device screen, whatever the frame; the
  // window answers the end of the user's session.
  if (window != nullptr && IsDeviceTopLevel(style, parent)) {
    const int scale = DeviceScale();
    SizeClientArea(window, kPanelWidth * scale, kPanelHeight * scale, TRUE);
    AnswerSessionEnd(window);
  }
  return window;
}

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
      return kPanelWidth * DeviceScale();
    case SM_CYSCREEN:
    case SM_CYFULLSCREEN:
      return kPanelHeight * DeviceScale();
    default:
      return ::GetSystemMetrics(index);
  }
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
  if (IsWindow(window) && IsOwnTopLevel(window) && x == 0 && y == 0 &&
      width == GetSystemMetrics(SM_CXSCREEN) && height == GetSystemMetrics(SM_CYSCREEN)) {
    // Full screen on the device: the device screen, where the user put the
    // window, on a desktop.
    return SizeClientArea(window, width, height, repaint);
  }
  return ::MoveWindow(window, x, y, width, height, repaint);
}

BOOL SetForegroundWindow(HWND window) {
  const ULONG_PTR bits = reinterpret_cast<ULONG_PTR>(window);
  if ((bits & 1) != 0) {
    // Another copy raises the one that runs.
    HWND running = reinterpret_cast<HWND>(bits & ~ULONG_PTR(1));
    if (!IsWindow(running)) return FALSE;
    if (IsIconic(running)) ShowWindow(running, SW_RESTORE);
    return ::SetForegroundWindow(running);
  }
  // The device program takes the foreground back whenever it loses it; on a
  // desktop the window the user went to keeps it.
  if (IsWindow(window) && IsOwnTopLevel(window) && ::GetForegroundWindow() != window) {
    return FALSE;
  }
  return ::SetForegroundWindow(window);
}

HWND FindWindowW(LPCWSTR className, LPCWSTR title) {
  // The handheld shell's taskbar, which the program hides while it runs
  // full screen: a desktop has none of that name to hide.
  if (className != nullptr && !IS_INTRESOURCE(className) &&
      (std::wcscmp(className, L"HHTaskbar") == 0 || std::wcscmp(className, L"Tray") == 0)) {
    return nullptr;
  }
  return ::FindWindowW(className, title);
}

}  // namespace tipsograph_win
