// The desktop meaning of the device program's full-screen calls, called
// the way the program's folders call them (through win/include/windows.h).
// Run under Wine in an X server whose work area is 1024x768, with
// TIPSOGRAPH_SCALE=3: the device window at 3x (720x960 plus its frame)
// does not fit, so the scale is 2; then without it, at other DPIs. Prints one line per failed check; exit
// status 0 when all hold.
#include <windows.h>
#include <aygshell.h>

#include <cstdio>

#include "checks.h"

namespace {

using wintest::Check;
using wintest::failures;

void Pump() {
  wintest::Pump(20);
}

HWND Make(LPCWSTR className, DWORD exStyle, DWORD style) {
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = className;
  RegisterClassW(&windowClass);
  return CreateWindowExW(exStyle, className, className, style, CW_USEDEFAULT, CW_USEDEFAULT,
                         CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, windowClass.hInstance,
                         nullptr);
}

RECT ClientOf(HWND window) {
  RECT rect = {};
  GetClientRect(window, &rect);
  return rect;
}

}  // namespace

int wmain() {
  // The device screen the program measures: the scale that fits.
  Check(GetSystemMetrics(SM_CXSCREEN) == 480 && GetSystemMetrics(SM_CYSCREEN) == 640,
        "the screen is not the device window at scale 2");
  Check(GetSystemMetrics(SM_CXVSCROLL) > 0, "other metrics are not the desktop's");

  // The handheld shell's taskbar is not found even where a window of its
  // class exists, so nothing of the desktop is hidden.
  HWND taskbar = Make(L"HHTaskbar", 0, WS_OVERLAPPED);
  Check(taskbar != nullptr, "no window of the taskbar's class made");
  Check(FindWindowW(L"HHTaskbar", nullptr) == nullptr, "the handheld taskbar's class is found");
  Check(FindWindowW(L"Tray", nullptr) == nullptr, "the handheld tray's class is found");

  // The device window: an ordinary desktop window of the device screen's
  // size, whatever the program asked for.
  HWND device = Make(L"Device", WS_EX_TOPMOST, WS_VISIBLE);
  Check(device != nullptr, "no device window");
  Check((GetWindowLongW(device, GWL_EXSTYLE) & WS_EX_TOPMOST) == 0, "the window is topmost");
  const LONG style = GetWindowLongW(device, GWL_STYLE);
  Check((style & WS_CAPTION) == WS_CAPTION && (style & WS_SYSMENU) && (style & WS_MINIMIZEBOX),
        "no title bar, window menu or minimise");
  RECT client = ClientOf(device);
  Check(client.right == 480 && client.bottom == 640, "the client area is not 480x640");
  Check(SHFullScreen(device, SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON | SHFS_HIDESTARTICON),
        "SHFullScreen refuses the program's flags");
  Check(!SHFullScreen(device, 0x1000), "SHFullScreen takes unknown flags");

  // Full screen on the device: the client area keeps its size, the window
  // its place.
  SetWindowPos(device, nullptr, 100, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  MoveWindow(device, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), TRUE);
  RECT frame = {};
  GetWindowRect(device, &frame);
  client = ClientOf(device);
  Check(frame.left == 100 && frame.top == 50, "full screen moved the window");
  Check(client.right == 480 && client.bottom == 640, "full screen changed the client area");
  // Any other move is the desktop's own.
  MoveWindow(device, 20, 30, 300, 200, TRUE);
  GetWindowRect(device, &frame);
  Check(frame.left == 20 && frame.top == 30 && frame.right == 320 && frame.bottom == 230,
        "an ordinary move was changed");
  MoveWindow(device, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), TRUE);

  // The user's window keeps the foreground when the device window asks
  // for it back.
  HWND other = Make(L"Other", 0, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  Pump();
  // The desktop's own call, as the user's click would make it.
  Check((SetForegroundWindow)(other) && GetForegroundWindow() == other,
        "the other window is not in front");
  Pump();
  Check(!SetForegroundWindow(device), "the device window took the foreground");
  Pump();
  Check(GetForegroundWindow() == other, "the foreground moved");

  // A running copy raised by another: restored and in front.
  ShowWindow(device, SW_MINIMIZE);
  Pump();
  Check(IsIconic(device), "not minimised");
  Check(SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<ULONG_PTR>(device) | 1)),
        "raising the running copy failed");
  Pump();
  Check(!IsIconic(device), "the raised window stays minimised");
  Check(GetForegroundWindow() == device, "the raised window is not in front");

  // The scale of a DPI: two device pixels per 96 DPI, rounded down, unless
  // one is asked for; smaller while the window does not fit.
  const RECT wide = {0, 0, 4000, 4000};
  const RECT small = {0, 0, 1024, 768};
  struct {
    UINT dpi;
    int requested;
    const RECT* work;
    int scale;
  } const scales[] = {
      {96, 0, &wide, 2},  {120, 0, &wide, 2},  {144, 0, &wide, 3}, {192, 0, &wide, 4},
      {240, 0, &wide, 5}, {960, 0, &wide, 8},  {48, 0, &wide, 1},  {0, 0, &wide, 2},
      {192, 1, &wide, 1}, {96, 5, &wide, 5},   {192, 0, &small, 2}, {96, 8, &small, 2},
  };
  for (const auto& row : scales) {
    const int got = tipsograph_win::ScaleForDpi(row.dpi, row.requested, *row.work);
    if (got != row.scale) {
      std::printf("FAIL: %u DPI, %d asked, %ldx%ld: scale %d, not %d\n", row.dpi, row.requested,
                  row.work->right, row.work->bottom, got, row.scale);
      ++failures;
    }
  }

  // Moved to a monitor of another DPI, with no scale asked for: the window
  // takes that DPI's scale where the system suggests, and the screen the
  // program measures with it.
  _wputenv(L"TIPSOGRAPH_SCALE=");
  RECT suggested = {30, 40, 300, 400};
  SendMessageW(device, WM_DPICHANGED, MAKEWPARAM(48, 48), reinterpret_cast<LPARAM>(&suggested));
  GetWindowRect(device, &frame);
  client = ClientOf(device);
  Check(frame.left == 30 && frame.top == 40, "the window is not where the system suggests");
  Check(client.right == 240 && client.bottom == 320, "at 48 DPI the client area is not 240x320");
  Check(GetSystemMetrics(SM_CXSCREEN) == 240, "the screen is not the window's at 48 DPI");
  SendMessageW(device, WM_DPICHANGED, MAKEWPARAM(96, 96), reinterpret_cast<LPARAM>(&suggested));
  client = ClientOf(device);
  Check(client.right == 480 && client.bottom == 640, "at 96 DPI the client area is not 480x640");

  // The pointer over a window of a class that names no cursor is the arrow.
  Check(reinterpret_cast<HCURSOR>(GetClassLongPtrW(device, GCLP_HCURSOR)) ==
            LoadCursorW(nullptr, IDC_ARROW),
        "the class cursor is not the arrow");

  // The handheld's event call.
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  Check(EventModify(event, EVENT_SET) && WaitForSingleObject(event, 0) == WAIT_OBJECT_0,
        "EVENT_SET did not set");
  Check(EventModify(event, EVENT_RESET) && WaitForSingleObject(event, 0) == WAIT_TIMEOUT,
        "EVENT_RESET did not reset");
  Check(EventModify(event, EVENT_PULSE) && WaitForSingleObject(event, 0) == WAIT_TIMEOUT,
        "EVENT_PULSE left the event set");
  Check(!EventModify(event, 0), "an unknown action was taken");
  CloseHandle(event);

  DestroyWindow(other);
  DestroyWindow(device);
  DestroyWindow(taskbar);
  std::printf("%d failure(s)\n", failures);
  return failures == 0 ? 0 : 1;
}
