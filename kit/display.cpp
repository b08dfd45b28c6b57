// The display: a back buffer laid out in memory as the panel is scanned, so
// that a flip is one straight copy to its output, and logical views
// of it for the display mode.
#include "frame/gapikit.h"
#include "kit/display_output.h"
#include "kit/kit_access.h"

#include <cstdlib>
#include <memory>
#include <new>
#include <utility>

namespace {

constexpr int32_t kW = kit::kPanelWidth;
constexpr int32_t kH = kit::kPanelHeight;

// Whether every panel pixel of the layout lies inside a block of
// kPanelPixels words.
bool LayoutFits(const kit::PanelLayout& l) {
  if (l.xPitch % 2 != 0 || l.yPitch % 2 != 0 || l.origin % 2 != 0) return false;
  const int64_t corners[] = {0, int64_t(kW - 1) * l.xPitch, int64_t(kH - 1) * l.yPitch,
                             int64_t(kW - 1) * l.xPitch + int64_t(kH - 1) * l.yPitch};
  for (int64_t c : corners) {
    int64_t at = l.origin + c;
    if (at < 0 || at > int64_t(kit::kPanelPixels - 1) * 2) return false;
  }
  // No two pixels on one word: the pitches must span the block.
  int64_t ax = std::llabs(l.xPitch), ay = std::llabs(l.yPitch);
  return (ax == 2 && ay == 2 * kW) || (ay == 2 && ax == 2 * kH);
}

// Surfaces that show the back buffer become empty before its memory goes.
void DetachAll(CGapiDisplay& display) {
  kit::DisplayState& st = KitAccess::Of(display);
  while (st.bound != nullptr) kit::ResetSurface(*st.bound);
}

}  // namespace

CGapiDisplay::CGapiDisplay() {
  new (state_) kit::DisplayState();
}

CGapiDisplay::~CGapiDisplay() {
  kit::DisplayState& st = KitAccess::Of(*this);
  if (st.open.load()) CloseDisplay();
  DetachAll(*this);
  st.~DisplayState();
}

HRESULT CGapiDisplay::SetDisplayMode(DWORD mode) {
  kit::DisplayState& st = KitAccess::Of(*this);
  if (mode == 0) return S_OK;
  if (mode != GDDISPLAYMODE_PORTRAIT && mode != GDDISPLAYMODE_LANDSCAPE) {
    return GDERR_INVALIDPARAMS;
  }
  // The memory stays where it is; the views of it are out of date.
  if (st.mode.exchange(mode) != mode && st.open.load()) st.lost.store(true);
  return S_OK;
}

HRESULT CGapiDisplay::OpenDisplay(HWND window, DWORD flags) {
  kit::DisplayState& st = KitAccess::Of(*this);
  if (st.open.load()) return GDERR_ALREADYOPEN;
  if ((flags & ~GDDISPLAY_FULLSCREEN) != 0) return GDERR_INVALIDPARAMS;

  std::unique_ptr<uint16_t[]> back(new (std::nothrow) uint16_t[kit::kPanelPixels]());
  if (back == nullptr) return GDERR_OUTOFMEMORY;
  kit::PanelLayout layout = {};
  const HRESULT r = kit::OpenPanel(window, &layout);
  if (FAILED(r)) return r;
  if (!LayoutFits(layout)) {
    kit::ClosePanel();
    return E_FAIL;
  }
  st.panelXPitch = layout.xPitch;
  st.panelYPitch = layout.yPitch;
  st.panelOrigin = layout.origin;
  st.back = std::move(back);
  st.window = window;
  st.flags = flags;
  st.suspended.store(false);
  st.lost.store(false);
  st.open.store(true);
  return S_OK;
}

HRESULT CGapiDisplay::GetBackBuffer(CGapiSurface* surface) {
  kit::DisplayState& st = KitAccess::Of(*this);
  if (surface == nullptr) return GDERR_INVALIDPARAMS;
  if (!st.open.load()) return GDERR_NOTOPEN;
  if (KitAccess::Of(*surface).locked) return GDERR_LOCKED;
  kit::ResetSurface(*surface);
  uint16_t* origin = st.back.get() + st.panelOrigin / 2;
  if (st.mode.load() == GDDISPLAYMODE_LANDSCAPE) {
    // Logical (x, y) is panel (y, kH - 1 - x).
    kit::AttachMemory(*surface, origin + ptrdiff_t(kH - 1) * (st.panelYPitch / 2), kH, kW,
                      -st.panelYPitch, st.panelXPitch);
  } else {
    kit::AttachMemory(*surface, origin, kW, kH, st.panelXPitch, st.panelYPitch);
  }
  kit::SurfaceState& bound = KitAccess::Of(*surface);
  bound.display = this;
  bound.nextBound = st.bound;
  st.bound = surface;
  st.lost.store(false);
  return S_OK;
}

HRESULT CGapiDisplay::Flip() {
  kit::DisplayState& st = KitAccess::Of(*this);
  if (!st.open.load()) return GDERR_NOTOPEN;
  if (st.suspended.load()) return S_OK;
  if (st.lost.exchange(false)) return GDERR_BACKBUFFERLOST;
  kit::PresentPanel(st.back.get());
  return S_OK;
}

HRESULT CGapiDisplay::CloseDisplay() {
  kit::DisplayState& st = KitAccess::Of(*this);
  if (!st.open.load()) return GDERR_NOTOPEN;
  kit::ClosePanel();
  DetachAll(*this);
  st.back.reset();
  st.window = nullptr;
  st.open.store(false);
  st.suspended.store(false);
  st.lost.store(false);
  return S_OK;
}

HRESULT CGapiDisplay::SuspendDisplay() {
  kit::DisplayState& st = KitAccess::Of(*this);
  if (!st.open.load()) return GDERR_NOTOPEN;
  st.suspended.store(true);
  return S_OK;
}

// The back buffer's content is not kept across a suspension: the next flip
// says so, and the caller fetches the back buffer again.
HRESULT CGapiDisplay::ResumeDisplay() {
  kit::DisplayState& st = KitAccess::Of(*this);
  if (!st.open.load()) return GDERR_NOTOPEN;
  if (st.suspended.exchange(false)) st.lost.store(true);
  return S_OK;
}

HRESULT CGapiDisplay::DeviceToLogical(POINT* point) {
  if (point == nullptr) return GDERR_INVALIDPARAMS;
  kit::WindowToPanel(point);
  if (KitAccess::Of(*this).mode.load() == GDDISPLAYMODE_LANDSCAPE) {
    const LONG panelX = point->x, panelY = point->y;
    point->x = LONG(int64_t(kH - 1) - panelY);
    point->y = panelX;
  }
  return S_OK;
}

namespace kit {

void Unbind(CGapiDisplay& display, CGapiSurface& s) {
  CGapiSurface** link = &KitAccess::Of(display).bound;
  while (*link != nullptr && *link != &s) link = &KitAccess::Of(**link).nextBound;
  if (*link != nullptr) *link = KitAccess::Of(s).nextBound;
  KitAccess::Of(s).display = nullptr;
  KitAccess::Of(s).nextBound = nullptr;
}

}  // namespace kit
