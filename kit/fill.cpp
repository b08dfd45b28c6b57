// FillRect: opaque, or blended with an opacity.
#include "frame/gapikit.h"
#include "kit/kit_access.h"

#include <algorithm>
#include <cstring>

namespace {

// Opacity 0..255 as a weight out of 32; 128 gives 16, exactly half.
uint32_t Weight32(DWORD opacity) {
  uint32_t a = std::min<DWORD>(opacity, 255);
  return (a * 32 + 127) / 255;
}

// The three channels of a 5-6-5 pixel spread apart so that one multiply
// weighs all of them: green in bits 21-26, red in 11-15, blue in 0-4.
constexpr uint32_t kSpread = 0x07E0F81Fu;
inline uint32_t Spread(uint16_t p) {
  return (uint32_t(p) | (uint32_t(p) << 16)) & kSpread;
}
inline uint16_t Pack(uint32_t s) {
  return uint16_t((s & 0xFFFF) | (s >> 16));
}

// Half and half is each channel's truncated mean: the common bits, plus
// half of the others with each channel's lowest bit dropped first so that
// nothing shifts into the channel below.
constexpr uint16_t kAllButLowestBits = 0xF7DE;
inline uint16_t Average(uint16_t a, uint16_t b) {
  return uint16_t((a & b) + (((a ^ b) & kAllButLowestBits) >> 1));
}

}  // namespace

HRESULT CGapiSurface::FillRect(const RECT* rect, COLORREF colour, DWORD flags,
                               const GDFILLRECTFX* fx) {
  const bool blend = (flags & GDFILLRECT_OPACITY) != 0;
  if (blend && fx == nullptr) return GDERR_INVALIDPARAMS;
  const kit::View v = KitAccess::ViewOf(*this);
  if (v.Empty()) return S_OK;
  kit::Span span;
  if (rect == nullptr) {
    span = {0, 0, v.w, v.h};
  } else if (!kit::Clip(rect->left, rect->top, rect->right, rect->bottom, v.w, v.h, &span)) {
    return S_OK;
  }
  const uint16_t c = kit::To565(colour);
  const uint32_t a = blend ? Weight32(fx->dwOpacity) : 32;
  if (a == 0) return S_OK;

  if (a == 32) {
    // Runs next to each other in memory are copied from one prepared run.
    uint16_t run[256];
    std::fill_n(run, 256, c);
    kit::ForEachRun(v, span, [c, &run](uint16_t* p, int32_t n, ptrdiff_t step) {
      if (step == 1) {
        for (; n > 256; n -= 256, p += 256) std::memcpy(p, run, sizeof run);
        std::memcpy(p, run, size_t(n) * sizeof(uint16_t));
      } else {
        for (; n > 0; --n, p += step) *p = c;
      }
    });
  } else if (a == 16) {
    kit::ForEachRun(v, span, [c](uint16_t* p, int32_t n, ptrdiff_t step) {
      if (step == 1) {
        for (int32_t i = 0; i < n; ++i) p[i] = Average(c, p[i]);
      } else {
        for (; n > 0; --n, p += step) *p = Average(c, *p);
      }
    });
  } else {
    const uint32_t top = Spread(c) * a;
    const uint32_t keep = 32 - a;
    auto mix = [top, keep](uint16_t below) {
      return Pack(((top + Spread(below) * keep) >> 5) & kSpread);
    };
    kit::ForEachRun(v, span, [mix](uint16_t* p, int32_t n, ptrdiff_t step) {
      if (step == 1) {
        for (int32_t i = 0; i < n; ++i) p[i] = mix(p[i]);
      } else {
        for (; n > 0; --n, p += step) *p = mix(*p);
      }
    });
  }
  return S_OK;
}
