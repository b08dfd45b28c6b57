// The desktop's entry point: the program's handheld WinMain, given the
// command line as wide text as on the device.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int show) {
  return TipsographDeviceWinMain(instance, previous, commandLine, show);
}
