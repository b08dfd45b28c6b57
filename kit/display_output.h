// Where the display's frames go: the display keeps the back buffer and its
// logical views, its output shows a flipped frame and tells where the
// stylus points land on the panel. One output per host kind: the
// platform's device screen (display_screen.cpp), or on a desktop the
// program's own window, drawn with GDI (win/kit/gdi_output.cpp).
#ifndef TIPSOGRAPH_KIT_DISPLAY_OUTPUT_H
#define TIPSOGRAPH_KIT_DISPLAY_OUTPUT_H

#include <windows.h>

#include <platform/panel_geometry.h>

#include <cstddef>
#include <cstdint>

namespace kit {

// The panel, portrait, whatever way its memory is scanned.
constexpr int32_t kPanelWidth = platform::kScreenWidth;
constexpr int32_t kPanelHeight = platform::kScreenHeight;
constexpr size_t kPanelPixels = platform::kScreenPixels;

// Pixel (x, y) of the portrait panel is the 5-6-5 word at byte offset
// origin + y * yPitch + x * xPitch of a block of kPanelPixels words.
struct PanelLayout {
  int32_t xPitch;
  int32_t yPitch;
  int32_t origin;
};

// Shows the panel for window (its title and icon). S_OK and the layout the
// frames are scanned in, or a negative code (E_FAIL when there is no
// screen to reach).
HRESULT OpenPanel(HWND window, PanelLayout* layout);
void ClosePanel();
// Any thread: a whole frame of kPanelPixels words in the layout; shown when
// it differs from the last one shown. The memory may be reused on return.
void PresentPanel(const uint16_t* frame);
// A point the window's stylus messages carry, to panel pixels, in place.
void WindowToPanel(POINT* point);

}  // namespace kit

#endif
