// What the shell and the window manager hold, for tests: the taskbar, the
// full-screen state a window asked for, window rectangles and visibility,
// and a reset of the process's window state between tests.
#ifndef TIPSOGRAPH_PLATFORM_SHELL_STATE_H
#define TIPSOGRAPH_PLATFORM_SHELL_STATE_H

#include <windows.h>

#include <cstdint>

namespace platform::shell {

// The taskbar window ("HHTaskbar"), made on first use; visible until it
// is hidden with ShowWindow.
HWND Taskbar();
bool TaskbarVisible();

struct WindowState {
  bool exists = false;
  bool visible = false;
  bool minimized = false;
  RECT rect{};
  // What SHFullScreen last asked for this window.
  bool taskbarHidden = false;
  bool sipButtonHidden = false;
  bool startIconHidden = false;
  int fullScreenCalls = 0;
  DWORD lastFullScreenFlags = 0;
};
WindowState StateOf(HWND window);

// Drops every window and class of the process without sending messages,
// empties the calling thread's queue, forgets the foreground, focus and
// input state, and recreates the taskbar on next use.
void ResetForTesting();

// Peers on the single-instance sockets are trusted when their uid is this
// one instead of the process's own, so that a test can stand for another
// user on either end.
void SetTrustedUidForTesting(uint32_t uid);
void ClearTrustedUidForTesting();

}  // namespace platform::shell

#endif
