// The device program's window on a desktop: the calls of the program that
// would make it own the whole screen, given their desktop meaning (see
// win/include/windows.h).
#define TIPSOGRAPH_WIN_DESKTOP_CALLS
#include <windows.h>

#include <platform/panel_geometry.h>

#include <cwchar>

#include "desktop_scale.h"
#include "dpi_change.h"
#include "session_end.h"
#include "single_instance.h"

namespace tipsograph_win {
namespace {

constexpr int kPanelWidth = platform::kScreenWidth;
constexpr int kPanelHeight = platform::kScreenHeight;
constexpr UINT kBaseDpi = 96;

// What the device window becomes: a title bar with the window menu,
// minimise and close; no sizing border, no maximise (the device screen has
// one size).
constexpr DWORD kDesktopStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// The scale of the device window once it is made (0 before), and the DPI
// of its monitor.
int g_scale = 0;
UINT g_dpi = kBaseDpi;
// The start's show command, for the first visible window; then taken.
int g_startShow = SW_SHOWDEFAULT;
bool g_startShowTaken = false;

// A monitor as the window is placed on it.
struct Monitor {
  RECT work;
  UINT dpi;
};

bool Usable(const RECT& r) {
  return r.right > r.left && r.bottom > r.top;
}

// The monitor's DPI as the system scales it for the user. The call is
// looked up at run time: where it is missing, the system's DPI.
UINT MonitorDpi(HMONITOR monitor) {
  using DpiForMonitor = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  static const DpiForMonitor dpiForMonitor = [] {
    HMODULE shcore = LoadLibraryW(L"shcore.dll");
    return shcore != nullptr
               ? reinterpret_cast<DpiForMonitor>(
                     reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")))
               : nullptr;
  }();
  constexpr int kEffectiveDpi = 0;
  UINT x = 0;
  UINT y = 0;
  if (monitor != nullptr && dpiForMonitor != nullptr &&
      SUCCEEDED(dpiForMonitor(monitor, kEffectiveDpi, &x, &y)) && y != 0) {
    return y;
  }
  HDC screen = GetDC(nullptr);
  const int system = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  return system > 0 ? UINT(system) : kBaseDpi;
}

Monitor MonitorOf(HMONITOR handle) {
  Monitor monitor = {{0, 0, 0, 0}, MonitorDpi(handle)};
  MONITORINFO info = {};
  info.cbSize = sizeof info;
  if (handle != nullptr && GetMonitorInfoW(handle, &info) && Usable(info.rcWork)) {
    monitor.work = info.rcWork;
  } else if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &monitor.work, 0) ||
             !Usable(monitor.work)) {
    monitor.work = {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  }
  return monitor;
}

// Where the user is: the monitor under the cursor.
Monitor MonitorUnderCursor() {
  POINT cursor = {0, 0};
  GetCursorPos(&cursor);
  return MonitorOf(MonitorFromPoint(cursor, MONITOR_DEFAULTTOPRIMARY));
}

// The outer size of a window of style whose client area is width x height
// on a monitor of dpi.
SIZE OuterSize(DWORD style, DWORD exStyle, int width, int height, UINT dpi) {
  RECT rect = {0, 0, width, height};
  AdjustWindowRectExForDpi(&rect, style, FALSE, exStyle, dpi);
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

// Gives window a client area of width x height, at its corner (x, y) when
// move is set, else where it is.
BOOL SizeClientArea(HWND window, int width, int height, BOOL repaint, bool move = false,
                    int x = 0, int y = 0, UINT dpi = kBaseDpi) {
  const DWORD flags = SWP_NOZORDER | SWP_NOACTIVATE | (move ? 0 : SWP_NOMOVE) |
                      (repaint ? 0 : SWP_NOREDRAW);
  const DWORD style = DWORD(GetWindowLongW(window, GWL_STYLE));
  const DWORD exStyle = DWORD(GetWindowLongW(window, GWL_EXSTYLE));
  const SIZE outer = OuterSize(style, exStyle, width, height, dpi);
  if (!SetWindowPos(window, nullptr, x, y, outer.cx, outer.cy, flags)) return FALSE;
  // The frame's real size may differ from the estimate (a title bar that
  // wraps its menu, another DPI): correct by what the client area missed.
  RECT client = {0, 0, 0, 0};
  RECT frame = {0, 0, 0, 0};
  if (!GetClientRect(window, &client) || !GetWindowRect(window, &frame)) return FALSE;
  const int missX = width - (client.right - client.left);
  const int missY = height - (client.bottom - client.top);
  if (missX == 0 && missY == 0) return TRUE;
  return SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left + missX,
                      frame.bottom - frame.top + missY, flags | SWP_NOMOVE);
}

// The start's show command as the device window takes it: maximised is
// its one size (it has no maximise), hidden would leave the user nothing
// to find.
int StartShow() {
  if (g_startShowTaken) return SW_SHOW;
  g_startShowTaken = true;
  switch (g_startShow) {
    case SW_HIDE:
    case SW_SHOWMAXIMIZED:
      return SW_SHOWNORMAL;
    default:
      return g_startShow;
  }
}

}  // namespace

int ScaleForDpi(UINT dpi, int requested, const RECT& work) {
  if (dpi == 0) dpi = kBaseDpi;
  int s = requested;
  if (s == 0) s = int(2 * dpi / kBaseDpi);
  s = s < 1 ? 1 : s > platform::kMaxScale ? platform::kMaxScale : s;
  for (; s > 1; --s) {
    const SIZE outer = OuterSize(kDesktopStyle, 0, kPanelWidth * s, kPanelHeight * s, dpi);
    if (outer.cx <= work.right - work.left && outer.cy <= work.bottom - work.top) break;
  }
  return s;
}

int DeviceScale() {
  if (g_scale != 0) return g_scale;
  const Monitor monitor = MonitorUnderCursor();
  return ScaleForDpi(monitor.dpi, platform::ScaleOverride(), monitor.work);
}

void SetStartShow(int show) {
  g_startShow = show;
}

void TakeDpi(HWND window, UINT dpi, const RECT& suggested) {
  const Monitor monitor = MonitorOf(MonitorFromRect(&suggested, MONITOR_DEFAULTTONEAREST));
  g_scale = ScaleForDpi(dpi, platform::ScaleOverride(), monitor.work);
  g_dpi = dpi != 0 ? dpi : kBaseDpi;
  SizeClientArea(window, kPanelWidth * g_scale, kPanelHeight * g_scale, TRUE, true,
                 suggested.left, suggested.top, g_dpi);
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID parameter) {
  if (!IsDeviceTopLevel(style, parent)) {
    return ::CreateWindowExW(exStyle, className, title, style, x, y, width, height, parent, menu,
                             instance, parameter);
  }
  // Made hidden and sized first: then shown the way the start asked.
  const bool visible = (style & WS_VISIBLE) != 0;
  exStyle &= ~DWORD(WS_EX_TOPMOST);
  style = (style & WS_DISABLED) | kDesktopStyle;
  const Monitor monitor = MonitorUnderCursor();
  const int scale = ScaleForDpi(monitor.dpi, platform::ScaleOverride(), monitor.work);
  const SIZE outer =
      OuterSize(style, exStyle, kPanelWidth * scale, kPanelHeight * scale, monitor.dpi);
  const RECT& area = monitor.work;
  x = area.left + (area.right - area.left - outer.cx) / 2;
  y = area.top + (area.bottom - area.top - outer.cy) / 2;
  if (x < area.left) x = area.left;
  if (y < area.top) y = area.top;
  HWND window = ::CreateWindowExW(exStyle, className, title, style, x, y, outer.cx, outer.cy,
                                  parent, menu, instance, parameter);
  if (window == nullptr) return nullptr;
  // The client area is exactly the device screen, whatever the frame; the
  // window answers the end of the user's session and changes of DPI.
  g_scale = scale;
  g_dpi = monitor.dpi;
  SizeClientArea(window, kPanelWidth * scale, kPanelHeight * scale, TRUE, false, 0, 0,
                 monitor.dpi);
  AnswerSessionEnd(window);
  FollowDpiChanges(window);
  AnnounceWindow();
  if (visible) ::ShowWindow(window, StartShow());
  return window;
}

ATOM RegisterClassW(const WNDCLASSW* windowClass) {
  if (windowClass == nullptr || windowClass->hCursor != nullptr) {
    return ::RegisterClassW(windowClass);
  }
  // The device has a stylus and no pointer; on a desktop the pointer over
  // the window is the arrow.
  WNDCLASSW withArrow = *windowClass;
  withArrow.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  return ::RegisterClassW(&withArrow);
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
    // window, on a desktop. A minimised window keeps the size it has for
    // when it is restored.
    if (IsIconic(window)) return TRUE;
    return SizeClientArea(window, width, height, repaint, false, 0, 0, g_dpi);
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
  return FindRunningCopy(className, title);
}

}  // namespace tipsograph_win
