// The message box is the device screen's: a dialog on a desktop, a line on
// stderr without one. A unit of its own, so that the testing library can
// put a version in its place that lets a test look on.
#include <windows.h>

#include <platform/device_screen.h>

int MessageBoxW(HWND, LPCWSTR text, LPCWSTR caption, UINT) {
  platform::TheDeviceScreen().ShowMessageBox(caption ? caption : u"", text ? text : u"");
  return IDOK;
}
