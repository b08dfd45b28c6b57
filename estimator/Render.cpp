// Drawing of each frame.
#include <windows.h>

#include "estimator/TipsographApp.h"

HRESULT CTipsographApp::OnFrame(CGapiSurface* /*surface*/, DWORD /*frameFlags*/) {
  return 0;
}

HRESULT CTipsographApp::DrawCaptionBox(CGapiSurface* /*surface*/, LONG /*y*/, LPCWSTR /*text*/,
                                       COLORREF /*colour*/) {
  return 0;
}
