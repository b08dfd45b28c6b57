#define TIPSOGRAPH_WIN_DESKTOP_CALLS
#include "dpi_change.h"

#include "desktop_scale.h"

namespace tipsograph_win {
namespace {

constexpr wchar_t kNextProcedure[] = L"Tipsograph.DpiNextProcedure";

LRESULT CALLBACK DpiChangeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto next = reinterpret_cast<WNDPROC>(GetPropW(window, kNextProcedure));
  switch (message) {
    case WM_DPICHANGED:
      TakeDpi(window, HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
      return 0;
    case WM_NCDESTROY:
      RemovePropW(window, kNextProcedure);
      break;
    default:
      break;
  }
  return CallWindowProcW(next, window, message, wParam, lParam);
}

}  // namespace

void FollowDpiChanges(HWND window) {
  const LONG_PTR next = GetWindowLongPtrW(window, GWLP_WNDPROC);
  if (next == 0 || !SetPropW(window, kNextProcedure, reinterpret_cast<HANDLE>(next))) return;
  SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DpiChangeProc));
}

}  // namespace tipsograph_win
