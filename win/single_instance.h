// One running copy per user session, however the program is started. The
// program looks for its own window before it makes one; two starts close
// together would both look before either has a window. On a desktop the
// look is decided by a mutex named after the window class, in the session's
// namespace: the start that creates it is the first and finds nothing; a
// later one waits (on events, for a bounded time) until the first's window
// is made, and finds it, or until the first has ended, and is then the
// first itself.
#ifndef TIPSOGRAPH_WIN_SINGLE_INSTANCE_H
#define TIPSOGRAPH_WIN_SINGLE_INSTANCE_H

#include <windows.h>

namespace tipsograph_win {

// The running copy's window of className and title, or null when this
// start is the first (or the first is still starting after the bound).
HWND FindRunningCopy(LPCWSTR className, LPCWSTR title);

// The first start has made its window: the starts waiting for it look now.
void AnnounceWindow();

}  // namespace tipsograph_win

#endif
