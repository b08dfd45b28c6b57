// BltFast: copies a source rectangle with its top-left corner at (x, y),
// skipping key pixels on request.
#include "frame/gapikit.h"
#include "kit/kit_access.h"

#include <functional>
#include <memory>
#include <new>

namespace {

struct Extent {
  const uint16_t* low;
  const uint16_t* high;  // one past the last pixel
};

// The lowest and one past the highest pixel: each pitch's far end lies on
// the side of its sign.
Extent ExtentOf(const kit::View& v) {
  const ptrdiff_t across = ptrdiff_t(v.w - 1) * v.xs, down = ptrdiff_t(v.h - 1) * v.ys;
  const ptrdiff_t low = std::min<ptrdiff_t>(across, 0) + std::min<ptrdiff_t>(down, 0);
  const ptrdiff_t high = std::max<ptrdiff_t>(across, 0) + std::max<ptrdiff_t>(down, 0);
  return {v.origin + low, v.origin + high + 1};
}

bool Overlap(const kit::View& a, const kit::View& b) {
  Extent ea = ExtentOf(a), eb = ExtentOf(b);
  return std::less<const uint16_t*>()(ea.low, eb.high) &&
         std::less<const uint16_t*>()(eb.low, ea.high);
}

// n pixels, toStep and fromStep pixels apart, each but those equal to
// the key when keyed is 0xFFFF. A call of its own, not inlined, so that the
// compiler makes a version of the loop for steps of 1 and takes it in
// vectors; a select, not a branch, for the same reason.
__attribute__((noinline)) void CopyRun(uint16_t* to, ptrdiff_t toStep, const uint16_t* from,
                                       ptrdiff_t fromStep, int32_t n, uint16_t key,
                                       uint16_t keyed) {
  for (int32_t i = 0; i < n; ++i) {
    const uint16_t p = from[i * fromStep];
    const uint16_t keep = uint16_t(-uint16_t(p == key) & keyed);
    to[i * toStep] = uint16_t((p & ~keep) | (to[i * toStep] & keep));
  }
}

// Copies w x h pixels from s at (sx, sy) to d at (dx, dy), all inside, row
// by row. Callers must do clipping.
void Copy(const kit::View& d, int32_t dx, int32_t dy, const kit::View& s, int32_t sx, int32_t sy,
          int32_t w, int32_t h, uint16_t key, uint16_t keyed) {
  for (int32_t row = 0; row < h; ++row) {
    CopyRun(d.At(dx, dy + row), d.xs, s.At(sx, sy + row), s.xs, w, key, keyed);
  }
}

}  // namespace

HRESULT CGapiSurface::BltFast(LONG x, LONG y, CGapiSurface* source, const RECT* sourceRect,
                              DWORD flags, const GDBLTFASTFX* /*fx*/) {
  if (source == nullptr) return GDERR_INVALIDPARAMS;
  const kit::View d = KitAccess::ViewOf(*this);
  kit::View s = KitAccess::ViewOf(*source);
  if (d.Empty() || s.Empty()) return S_OK;

  int64_t left = 0, top = 0, right = s.w, bottom = s.h;
  if (sourceRect != nullptr) {
    left = sourceRect->left;
    top = sourceRect->top;
    right = sourceRect->right;
    bottom = sourceRect->bottom;
    if (right < left || bottom < top) return GDERR_INVALIDPARAMS;
  }
  // Where the rectangle's top-left corner goes, then clip against the
  // source and the destination, moving both corners together.
  int64_t dx = x, dy = y;
  int64_t sx = left, sy = top;
  int64_t w = right - left, h = bottom - top;
  auto cut = [](int64_t& from, int64_t& to, int64_t& n, int64_t lowFrom, int64_t lowTo) {
    int64_t skip = std::max(lowFrom - from, lowTo - to);
    if (skip > 0) {
      from += skip;
      to += skip;
      n -= skip;
    }
  };
  cut(sx, dx, w, 0, 0);
  cut(sy, dy, h, 0, 0);
  w = std::min({w, int64_t(s.w) - sx, int64_t(d.w) - dx});
  h = std::min({h, int64_t(s.h) - sy, int64_t(d.h) - dy});
  if (w <= 0 || h <= 0) return S_OK;

  const kit::SurfaceState& from = KitAccess::Of(*source);
  const uint16_t keyed = (flags & GDBLTFAST_KEYSRC) != 0 && from.hasKey ? 0xFFFF : 0;
  std::unique_ptr<uint16_t[]> aside;
  int32_t fromX = int32_t(sx), fromY = int32_t(sy);
  if (Overlap(d, s)) {
    // The same memory on both sides (a surface onto itself, or two views of
    // one back buffer): take the source rectangle aside first.
    aside.reset(new (std::nothrow) uint16_t[size_t(w * h)]);
    if (aside == nullptr) return GDERR_OUTOFMEMORY;
    const kit::View copy{aside.get(), int32_t(w), int32_t(h), 1, ptrdiff_t(w)};
    Copy(copy, 0, 0, s, fromX, fromY, int32_t(w), int32_t(h), 0, 0);
    s = copy;
    fromX = fromY = 0;
  }
  Copy(d, int32_t(dx), int32_t(dy), s, fromX, fromY, int32_t(w), int32_t(h), from.key, keyed);
  return S_OK;
}
