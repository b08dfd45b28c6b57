// stubborn_window: a stand-in for a Tipsograph that has stopped answering
// its close request: a window of the program's class and title that
// ignores WM_CLOSE, so that only ending its process removes it.
#include <windows.h>

namespace {

LRESULT CALLBACK IgnoreClose(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) return 0;
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int wmain() {
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = IgnoreClose;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"Tipsograph WndCls";
  if (RegisterClassW(&windowClass) == 0) return 1;
  HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"Tipsograph",
                                WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 240, 320, nullptr,
                                nullptr, windowClass.hInstance, nullptr);
  if (window == nullptr) return 1;
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}
