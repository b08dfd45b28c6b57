// The display: a back buffer laid out in memory as the panel is scanned, so
// that a flip is one straight copy to its output, and logical views
// of it for the display mode.
#include "frame/gapikit.h"
#include "kit/display_output.h"
#include "kit/kit_access.h"

#include <algorithm>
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

}  // namespace

CGapiDisplay::CGapiDisplay() = default;

CGapiDisplay::~CGapiDisplay() {
  if (open_.load()) CloseDisplay();
  DetachAll();
}

HRESULT CGapiDisplay::SetDisplayMode(DWORD mode) {
  if (mode == 0) return S_OK;
  if (mode != GDDISPLAYMODE_PORTRAIT && mode != GDDISPLAYMODE_LANDSCAPE) {
    return GDERR_INVALIDPARAMS;
  }
  // The memory stays where it is; the views of it are out of date.
  if (mode_.exchange(mode) != mode && open_.load()) lost_.store(true);
  return S_OK;
}

HRESULT CGapiDisplay::OpenDisplay(HWND window, DWORD flags) {
  if (open_.load()) return GDERR_ALREADYOPEN;
  if ((flags & ~GDDISPLAY_FULLSCREEN) != 0) return GDERR_INVALIDPARAMS;

  kit::PanelLayout layout = {};
  const HRESULT r = kit::OpenPanel(window, &layout);
  if (FAILED(r)) return r;
  if (!LayoutFits(layout)) {
    kit::ClosePanel();
    return E_FAIL;
  }
  panelXPitch_ = layout.xPitch;
  panelYPitch_ = layout.yPitch;
  panelOrigin_ = layout.origin;
  backStorage_.assign(kit::kPanelPixels, 0);
  window_ = window;
  flags_ = flags;
  suspended_.store(false);
  lost_.store(false);
  open_.store(true);
  return S_OK;
}

HRESULT CGapiDisplay::GetBackBuffer(CGapiSurface* surface) {
  if (surface == nullptr) return GDERR_INVALIDPARAMS;
  if (!open_.load()) return GDERR_NOTOPEN;
  if (surface->locked_) return GDERR_LOCKED;
  surface->Reset();
  uint16_t* block = backStorage_.data();
  uint16_t* origin = block + panelOrigin_ / 2;
  if (mode_.load() == GDDISPLAYMODE_LANDSCAPE) {
    // Logical (x, y) is panel (y, kH - 1 - x).
    surface->AttachMemory(origin + ptrdiff_t(kH - 1) * (panelYPitch_ / 2), kH, kW, -panelYPitch_,
                          panelXPitch_);
  } else {
    surface->AttachMemory(origin, kW, kH, panelXPitch_, panelYPitch_);
  }
  surface->display_ = this;
  bound_.push_back(surface);
  lost_.store(false);
  return S_OK;
}

HRESULT CGapiDisplay::Flip() {
  if (!open_.load()) return GDERR_NOTOPEN;
  if (suspended_.load()) return S_OK;
  if (lost_.exchange(false)) return GDERR_BACKBUFFERLOST;
  kit::PresentPanel(backStorage_.data());
  return S_OK;
}

HRESULT CGapiDisplay::CloseDisplay() {
  if (!open_.load()) return GDERR_NOTOPEN;
  kit::ClosePanel();
  DetachAll();
  backStorage_.clear();
  backStorage_.shrink_to_fit();
  window_ = nullptr;
  open_.store(false);
  suspended_.store(false);
  lost_.store(false);
  return S_OK;
}

HRESULT CGapiDisplay::SuspendDisplay() {
  if (!open_.load()) return GDERR_NOTOPEN;
  suspended_.store(true);
  return S_OK;
}

// The back buffer's content is not kept across a suspension: the next flip
// says so, and the caller fetches the back buffer again.
HRESULT CGapiDisplay::ResumeDisplay() {
  if (!open_.load()) return GDERR_NOTOPEN;
  if (suspended_.exchange(false)) lost_.store(true);
  return S_OK;
}

HRESULT CGapiDisplay::DeviceToLogical(POINT* point) {
  if (point == nullptr) return GDERR_INVALIDPARAMS;
  kit::WindowToPanel(point);
  if (mode_.load() == GDDISPLAYMODE_LANDSCAPE) {
    const LONG panelX = point->x, panelY = point->y;
    point->x = LONG(int64_t(kH - 1) - panelY);
    point->y = panelX;
  }
  return S_OK;
}

void CGapiDisplay::Unbind(CGapiSurface* surface) {
  bound_.erase(std::remove(bound_.begin(), bound_.end(), surface), bound_.end());
}

// Surfaces that show the back buffer become empty before its memory goes.
void CGapiDisplay::DetachAll() {
  std::vector<CGapiSurface*> surfaces = std::move(bound_);
  bound_.clear();
  for (CGapiSurface* s : surfaces) {
    s->display_ = nullptr;
    s->Reset();
  }
}
