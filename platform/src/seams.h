// The few small functions that a test build of the platform replaces at
// link time. The program links these (seams.cpp): the real user id, no
// failure made on purpose, nobody watching. Tests link the platform's
// testing library instead, whose versions can forge or fail them; nothing
// in the program can change them while it runs.
#ifndef TIPSOGRAPH_PLATFORM_SRC_SEAMS_H
#define TIPSOGRAPH_PLATFORM_SRC_SEAMS_H

#include <windows.h>

#include <cstdint>

namespace platform::seams {

// True when the next CreateThread must fail, with the last-error code to give.
bool RefuseThreadCreation(DWORD* error);
// The user whose peers the single-instance sockets trust: this process's.
uint32_t TrustedPeerUid();
// On entry to DefWindowProcW and to MessageBoxW, before they act.
void EnteringDefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void EnteringMessageBox(LPCWSTR text);
// True when a wait on these handles must fail as if one were not valid.
bool RefuseWait(DWORD count, const HANDLE* handles);

}  // namespace platform::seams

#endif
