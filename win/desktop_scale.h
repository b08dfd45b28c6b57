// The device window's scale on a desktop, shared by its creation
// (desktop.cpp) and its answer to a change of DPI (dpi_change.cpp).
#ifndef TIPSOGRAPH_WIN_DESKTOP_SCALE_H
#define TIPSOGRAPH_WIN_DESKTOP_SCALE_H

#include <windows.h>

namespace tipsograph_win {

// Gives the device window the scale of dpi, on the monitor of suggested,
// the rectangle the system offers for it there, at suggested's corner.
void TakeDpi(HWND window, UINT dpi, const RECT& suggested);

}  // namespace tipsograph_win

#endif
