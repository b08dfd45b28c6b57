// The kit's display on GDI, in a window of its own: a flipped frame is
// drawn at the window's whole scale and drawn again on WM_PAINT, an equal
// frame invalidates nothing, window points map to the panel through the
// letterbox, a DPI change gives the panel the new scale, and closing gives
// the window its own procedure back. Run under Wine in an X server of 24
// bits, 1024x768. Prints one line per failed check; exit status 0 when all
// hold.
#include <windows.h>

#include <cstdio>

#include "frame/gapikit.h"

#include "checks.h"

namespace {

using wintest::Check;
using wintest::failures;

void Pump() {
  wintest::Pump(10);
}

// The window's pixel at client (x, y), as 5-6-5.
unsigned Pixel565(HWND window, int x, int y) {
  HDC dc = GetDC(window);
  const COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(window, dc);
  return ((GetRValue(c) >> 3) << 11) | ((GetGValue(c) >> 2) << 5) | (GetBValue(c) >> 3);
}

bool Pending(HWND window) {
  return GetUpdateRect(window, nullptr, FALSE) != FALSE;
}

POINT Logical(CGapiDisplay& display, LONG x, LONG y) {
  POINT point = {x, y};
  display.DeviceToLogical(&point);
  return point;
}

}  // namespace

int wmain() {
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"Panel";
  RegisterClassW(&windowClass);
  HWND window = CreateWindowExW(0, L"Panel", L"Panel", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                windowClass.hInstance, nullptr);
  Check(window != nullptr, "no window");
  const LONG_PTR ownProcedure = GetWindowLongPtrW(window, GWLP_WNDPROC);
  RECT client = {};
  GetClientRect(window, &client);
  Check(client.right == 480 && client.bottom == 640, "the window is not the panel at 2x");

  CGapiDisplay display;
  CGapiSurface back;
  Check(display.OpenDisplay(window, GDDISPLAY_FULLSCREEN) == S_OK, "OpenDisplay failed");
  Check(display.GetBackBuffer(&back) == S_OK, "GetBackBuffer failed");
  RECT top = {0, 0, 240, 160};
  back.FillRect(&top, RGB(255, 0, 0), 0, nullptr);
  RECT bottom = {0, 160, 240, 320};
  back.FillRect(&bottom, RGB(0, 0, 255), 0, nullptr);
  RECT dot = {239, 319, 240, 320};
  back.FillRect(&dot, RGB(0, 255, 0), 0, nullptr);
  Check(display.Flip() == S_OK, "Flip failed");
  Check(Pending(window), "a new frame invalidated nothing");
  Pump();
  Check(!Pending(window), "the frame was not painted");
  Check(Pixel565(window, 0, 0) == 0xF800 && Pixel565(window, 479, 319) == 0xF800,
        "the top half is not red at 2x");
  Check(Pixel565(window, 0, 320) == 0x001F, "the bottom half is not blue at 2x");
  Check(Pixel565(window, 478, 638) == 0x07E0 && Pixel565(window, 479, 639) == 0x07E0 &&
            Pixel565(window, 477, 637) == 0x001F,
        "the last panel pixel is not 2x2 window pixels");

  // The same frame again changes nothing.
  Check(display.Flip() == S_OK, "Flip failed");
  Check(!Pending(window), "an equal frame invalidated the window");

  // Uncovered: the kept frame is painted again.
  InvalidateRect(window, nullptr, TRUE);
  Pump();
  Check(Pixel565(window, 100, 100) == 0xF800, "WM_PAINT did not paint the kept frame");

  // Window points to the panel, at 2x.
  POINT p = Logical(display, 345, 619);
  Check(p.x == 172 && p.y == 309, "(345, 619) is not panel (172, 309)");

  // A larger client area: the largest whole scale that fits, centred,
  // black around it.
  RECT frame = {};
  GetWindowRect(window, &frame);
  SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left + 120, frame.bottom - frame.top + 60,
               SWP_NOMOVE | SWP_NOZORDER);
  InvalidateRect(window, nullptr, FALSE);
  Pump();
  GetClientRect(window, &client);
  Check(client.right == 600 && client.bottom == 700, "the window did not grow");
  Check(Pixel565(window, 59, 100) == 0 && Pixel565(window, 60, 100) == 0xF800 &&
            Pixel565(window, 539, 100) == 0xF800 && Pixel565(window, 540, 100) == 0,
        "not centred across");
  Check(Pixel565(window, 100, 29) == 0 && Pixel565(window, 100, 30) == 0xF800 &&
            Pixel565(window, 100, 669) == 0x001F && Pixel565(window, 100, 670) == 0,
        "not centred down");
  p = Logical(display, 60 + 345, 30 + 619);
  Check(p.x == 172 && p.y == 309, "a letterboxed point is not panel (172, 309)");
  p = Logical(display, 58, 28);
  Check(p.x == -1 && p.y == -1, "a margin point is on the panel");
  SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER);

  // Another monitor's DPI: the window takes that DPI's scale where the
  // system suggests (the desktop layer's answer, which the output passes
  // on), and the panel fills it.
  RECT work = {};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const int scale = tipsograph_win::ScaleForDpi(144, 0, work);
  RECT suggested = {100, 60, 400, 300};
  SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
  Pump();
  GetWindowRect(window, &frame);
  GetClientRect(window, &client);
  Check(frame.left == 100 && frame.top == 60, "the window is not where the system suggests");
  Check(client.right == 240 * scale && client.bottom == 320 * scale,
        "the client area is not the panel at the new DPI's scale");
  InvalidateRect(window, nullptr, FALSE);
  Pump();
  Check(Pixel565(window, 240 * scale - 1, 320 * scale - 1) == 0x07E0,
        "the panel does not fill the client area at the new scale");

  Check(display.CloseDisplay() == S_OK, "CloseDisplay failed");
  Check(GetWindowLongPtrW(window, GWLP_WNDPROC) == ownProcedure,
        "the window did not get its procedure back");
  DestroyWindow(window);
  std::printf("%d failure(s)\n", failures);
  return failures == 0 ? 0 : 1;
}
