// The program's side of the seams in seams.h. The testing library defines
// every one of them, so a test links all of its versions and none of these.
#include "seams.h"

#include <unistd.h>

namespace platform::seams {

bool RefuseThreadCreation(DWORD*) {
  return false;
}

uint32_t TrustedPeerUid() {
  return geteuid();
}

void EnteringDefWindowProc(HWND, UINT, WPARAM, LPARAM) {}

void EnteringMessageBox(LPCWSTR) {}

bool RefuseWait(DWORD, const HANDLE*) {
  return false;
}

}  // namespace platform::seams
