// DefWindowProcW in a unit of its own, so that a test build can link a
// version that shows the test each call (platform/testing).
#include <windows.h>

#include "window.h"

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return platform::window::DefaultProcessing(window, message, wParam, lParam);
}
