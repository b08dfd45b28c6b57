// A device program for the browser tests of the error box: it shows one box
// on the web host and says on its console when the box has returned, then
// ends.
#include <windows.h>

#include <cstdio>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  std::printf("probe: showing the box\n");
  std::fflush(stdout);
  MessageBoxW(nullptr, TEXT("The display could not be opened."), TEXT("Error"),
              MB_OK | MB_ICONERROR);
  std::printf("probe: the box returned\n");
  std::fflush(stdout);
  return 0;
}
