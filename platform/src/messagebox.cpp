// The message box is the device screen's: a dialog on a desktop, a line on
// stderr without one.
#include <windows.h>

#include <platform/device_screen.h>

#include "seams.h"

int MessageBoxW(HWND, LPCWSTR text, LPCWSTR caption, UINT) {
  platform::seams::EnteringMessageBox(text);
  platform::TheDeviceScreen().ShowMessageBox(caption ? caption : u"", text ? text : u"");
  return IDOK;
}
