// The display's output on the platform's device screen: the SDL window,
// the headless screen or the browser's canvas. The screen's input is
// already in panel pixels.
#include "kit/display_output.h"

#include <platform/device_screen.h>
#include <platform/resources.h>

#include "frame/gapikit.h"

namespace kit {

HRESULT OpenPanel(HWND window, PanelLayout* layout) {
  WCHAR title[256] = {};
  if (window != nullptr && GetWindowTextW(window, title, 256) <= 0) title[0] = 0;
  platform::IconImage icon;
  if (window != nullptr) {
    HICON handle = reinterpret_cast<HICON>(GetClassLongPtrW(window, GCLP_HICON));
    if (handle == nullptr || !platform::DecodeIcon(handle, &icon)) icon = {};
  }
  platform::DeviceScreen& screen = platform::TheDeviceScreen();
  HRESULT r = screen.Open(window, title, icon);
  // Reaching no screen is an ordinary failure; the kit's display codes keep
  // their own meanings.
  if (r == GDERR_INCOMPATIBLEDISPLAY || r == GDERR_DRIVERMISSING) r = E_FAIL;
  if (FAILED(r)) return r;
  const platform::FramebufferLayout l = screen.Layout();
  *layout = {l.xPitch, l.yPitch, l.origin};
  return S_OK;
}

void ClosePanel() {
  platform::TheDeviceScreen().Close();
}

void PresentPanel(const uint16_t* frame) {
  platform::TheDeviceScreen().Present(frame);
}

void WindowToPanel(POINT* /*point*/) {}

}  // namespace kit
