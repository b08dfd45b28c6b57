// The desktop's entry point: the program's handheld WinMain, given the
// command line as wide text as on the device; the log it keeps is written
// once more as the user's session ends under it. The start's show command
// goes to the program's window, and a failed save the user was told of
// keeps the process until they have read it.
#include <windows.h>

#include "estimator/LogKeeper.h"
#include "session_end.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int show) {
  tipsograph_win::SetSessionEndSave(KeepLiveLog);
  tipsograph_win::SetStartShow(show);
  const int result = TipsographDeviceWinMain(instance, previous, commandLine, show);
  tipsograph_win::AwaitWriteFailureReport();
  return result;
}
