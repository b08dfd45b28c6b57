// The handheld shell: the taskbar, start icon and input-panel button that a
// full-screen program hides.
#ifndef TIPSOGRAPH_PLATFORM_AYGSHELL_H
#define TIPSOGRAPH_PLATFORM_AYGSHELL_H

#include <windows.h>

#define SHFS_SHOWTASKBAR 0x0001
#define SHFS_HIDETASKBAR 0x0002
#define SHFS_SHOWSIPBUTTON 0x0004
#define SHFS_HIDESIPBUTTON 0x0008
#define SHFS_SHOWSTARTICON 0x0010
#define SHFS_HIDESTARTICON 0x0020

BOOL SHFullScreen(HWND window, DWORD state);

#endif
