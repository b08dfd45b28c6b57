// The device window moved to a monitor of another DPI (or the monitor's
// scaling changed): it takes the scale of the new DPI where the system
// suggests, so that it keeps its size beside everything else on the screen.
#ifndef TIPSOGRAPH_WIN_DPI_CHANGE_H
#define TIPSOGRAPH_WIN_DPI_CHANGE_H

#include <windows.h>

namespace tipsograph_win {

void FollowDpiChanges(HWND window);

}  // namespace tipsograph_win

#endif
