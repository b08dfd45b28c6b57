// The handheld shell's full-screen call, on a desktop: the flags the
// program passes, and a call that hides nothing. On the device it hides the
// taskbar, the start icon and the input panel's button; a desktop program
// must never hide the user's taskbar, and its window is an ordinary one.
#ifndef TIPSOGRAPH_WIN_AYGSHELL_H
#define TIPSOGRAPH_WIN_AYGSHELL_H

#include <windows.h>

#define SHFS_SHOWTASKBAR 0x0001
#define SHFS_HIDETASKBAR 0x0002
#define SHFS_SHOWSIPBUTTON 0x0004
#define SHFS_HIDESIPBUTTON 0x0008
#define SHFS_SHOWSTARTICON 0x0010
#define SHFS_HIDESTARTICON 0x0020

// Accepts the flags the device knows and changes nothing; FALSE for a
// window that does not exist or other bits, as the device answers.
inline BOOL SHFullScreen(HWND window, DWORD state) {
  constexpr DWORD kKnown = SHFS_SHOWTASKBAR | SHFS_HIDETASKBAR | SHFS_SHOWSIPBUTTON |
                           SHFS_HIDESIPBUTTON | SHFS_SHOWSTARTICON | SHFS_HIDESTARTICON;
  return IsWindow(window) && (state & ~kKnown) == 0;
}

#endif
