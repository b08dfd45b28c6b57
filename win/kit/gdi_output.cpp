// The display's output on a desktop: the program's own window, drawn with
// GDI. A flipped frame that differs from the one shown is kept and the
// window invalidated; the window's thread paints the kept frame, on every
// WM_PAINT (a window uncovered or restored shows it again), placed as
// panel_geometry.h places it (the largest whole scale the client area
// holds, centred), the margins black; the window's size is the window's
// own (a change of DPI included). Stylus
// points come in client pixels and go back through the same geometry.
#include "kit/display_output.h"

#include <platform/panel_geometry.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <mutex>

namespace kit {
namespace {

// The frame as GDI reads it: 240x320, top down, 16 bits of RGB 5-6-5.
struct PanelBitmapInfo {
  BITMAPINFOHEADER header;
  DWORD masks[3];
};

PanelBitmapInfo MakeBitmapInfo() {
  PanelBitmapInfo info = {};
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = kPanelWidth;
  info.header.biHeight = -kPanelHeight;
  info.header.biPlanes = 1;
  info.header.biBitCount = 16;
  info.header.biCompression = BI_BITFIELDS;
  info.masks[0] = 0xF800;
  info.masks[1] = 0x07E0;
  info.masks[2] = 0x001F;
  return info;
}

int WidthOf(const RECT& r) {
  return int(r.right - r.left);
}
int HeightOf(const RECT& r) {
  return int(r.bottom - r.top);
}

struct Output {
  std::mutex lock;  // shown and hasFrame: the render thread writes them
  uint16_t shown[kPanelPixels] = {};
  bool hasFrame = false;
  // Set and cleared on the window's thread while no frame is presented.
  std::atomic<HWND> window{nullptr};
  WNDPROC previous = nullptr;
};

Output& TheOutput() {
  static Output output;
  return output;
}

void Paint(HWND window, HDC dc) {
  Output& out = TheOutput();
  RECT client = {0, 0, 0, 0};
  GetClientRect(window, &client);
  const platform::PanelPlacement at = platform::PlacePanel(WidthOf(client), HeightOf(client));
  const platform::PixelRect& panel = at.panel;
  static const PanelBitmapInfo info = MakeBitmapInfo();
  {
    std::lock_guard<std::mutex> guard(out.lock);
    StretchDIBits(dc, client.left + panel.x, client.top + panel.y, panel.width, panel.height, 0, 0,
                  kPanelWidth, kPanelHeight, out.shown, reinterpret_cast<const BITMAPINFO*>(&info),
                  DIB_RGB_COLORS, SRCCOPY);
  }
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  for (const platform::PixelRect& band :
       platform::Letterbox(at, WidthOf(client), HeightOf(client))) {
    if (band.Empty()) continue;
    const RECT m = {client.left + band.x, client.top + band.y, client.left + band.x + band.width,
                    client.top + band.y + band.height};
    FillRect(dc, &m, black);
  }
}

LRESULT CALLBACK PanelWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Output& out = TheOutput();
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      if (dc != nullptr) {
        Paint(window, dc);
        EndPaint(window, &paint);
      }
      return 0;
    }
    case WM_ERASEBKGND:
      // The paint covers the whole client area.
      return 1;
    default:
      return CallWindowProcW(out.previous, window, message, wParam, lParam);
  }
}

}  // namespace

HRESULT OpenPanel(HWND window, PanelLayout* layout) {
  Output& out = TheOutput();
  if (window == nullptr || !IsWindow(window) || out.window.load() != nullptr) return E_FAIL;
  SetLastError(0);
  LONG_PTR previous =
      SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PanelWindowProc));
  if (previous == 0 && GetLastError() != 0) return E_FAIL;
  {
    std::lock_guard<std::mutex> guard(out.lock);
    std::fill(std::begin(out.shown), std::end(out.shown), uint16_t(0));
    out.hasFrame = false;
  }
  out.previous = reinterpret_cast<WNDPROC>(previous);
  out.window.store(window);
  InvalidateRect(window, nullptr, FALSE);
  *layout = {2, 2 * kPanelWidth, 0};
  return S_OK;
}

void ClosePanel() {
  Output& out = TheOutput();
  HWND window = out.window.load();
  if (window == nullptr) return;
  if (IsWindow(window) &&
      GetWindowLongPtrW(window, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&PanelWindowProc)) {
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(out.previous));
  }
  out.window.store(nullptr);
  out.previous = nullptr;
}

void PresentPanel(const uint16_t* frame) {
  Output& out = TheOutput();
  HWND window = out.window.load();
  if (window == nullptr) return;
  {
    std::lock_guard<std::mutex> guard(out.lock);
    if (out.hasFrame && std::memcmp(out.shown, frame, kPanelPixels * sizeof(uint16_t)) == 0) {
      return;
    }
    std::memcpy(out.shown, frame, kPanelPixels * sizeof(uint16_t));
    out.hasFrame = true;
  }
  InvalidateRect(window, nullptr, FALSE);
}

void WindowToPanel(POINT* point) {
  Output& out = TheOutput();
  HWND window = out.window.load();
  if (window == nullptr) return;
  RECT client = {0, 0, 0, 0};
  GetClientRect(window, &client);
  const platform::PanelPlacement at = platform::PlacePanel(WidthOf(client), HeightOf(client));
  // Floor division: a point in the left or top margin stays off the panel.
  auto toPanel = [&](LONG v, int origin) {
    const LONG d = v - origin;
    return d >= 0 ? d / at.scale : -((-d + at.scale - 1) / at.scale);
  };
  point->x = toPanel(point->x, at.panel.x);
  point->y = toPanel(point->y, at.panel.y);
}

}  // namespace kit
