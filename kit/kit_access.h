// Inside the kit: pixel addressing, colour conversion and clipping shared by
// the drawing operations, and KitAccess, the one door to the classes'
// private parts for kit code and the kit's own tests.
#ifndef TIPSOGRAPH_KIT_KIT_ACCESS_H
#define TIPSOGRAPH_KIT_KIT_ACCESS_H

#include "frame/gapikit.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace kit {

// Largest image or surface: a side, and all pixels.
constexpr int64_t kMaxSide = 4096;
constexpr int64_t kMaxPixels = int64_t(1) << 22;

constexpr uint16_t To565(COLORREF c) {
  return uint16_t(((c & 0xF8u) << 8) | ((c >> 5) & 0x07E0u) | ((c >> 19) & 0x1Fu));
}
constexpr uint16_t To565(uint8_t r, uint8_t g, uint8_t b) {
  return uint16_t(((r & 0xF8u) << 8) | ((g & 0xFCu) << 3) | (b >> 3));
}

constexpr uint16_t kMagenta565 = To565(0xFF00FFu);
constexpr uint16_t kWhite565 = 0xFFFF;

// A surface's pixels as the drawing loops see them: pitches in pixels.
// Pixel (x, y) is origin[y * ys + x * xs] for 0 <= x < w, 0 <= y < h.
struct View {
  uint16_t* origin = nullptr;
  int32_t w = 0;
  int32_t h = 0;
  ptrdiff_t xs = 0;
  ptrdiff_t ys = 0;

  bool Empty() const { return origin == nullptr || w <= 0 || h <= 0; }
  // Callers must do clipping.
  uint16_t* At(int32_t x, int32_t y) const { return origin + y * ys + x * xs; }
};

// A rectangle inside a surface: 0 <= left < right <= w, 0 <= top < bottom <= h.
struct Span {
  int32_t left, top, right, bottom;
};

// Intersects [left, right) x [top, bottom), in any range at all, with the
// w x h surface. False when nothing is left.
inline bool Clip(int64_t left, int64_t top, int64_t right, int64_t bottom, int32_t w, int32_t h,
                 Span* out) {
  left = std::max<int64_t>(left, 0);
  top = std::max<int64_t>(top, 0);
  right = std::min<int64_t>(right, w);
  bottom = std::min<int64_t>(bottom, h);
  if (left >= right || top >= bottom) return false;
  *out = {int32_t(left), int32_t(top), int32_t(right), int32_t(bottom)};
  return true;
}

// Hands a clipped span to op as runs of pixels op(first, count, step),
// walking on the inside the axis whose pixels are next to each other in
// memory. A run with a step of -1 is handed over from its lowest address
// with a step of 1, for operations whose order does not matter.
template <typename RunOp>
void ForEachRun(const View& v, const Span& s, RunOp op) {
  auto unit = [](ptrdiff_t step) { return step == 1 || step == -1; };
  if (unit(v.ys) && !unit(v.xs)) {
    const int32_t n = s.bottom - s.top;
    for (int32_t x = s.left; x < s.right; ++x) {
      if (v.ys > 0) {
        op(v.At(x, s.top), n, ptrdiff_t(1));
      } else {
        op(v.At(x, s.bottom - 1), n, ptrdiff_t(1));
      }
    }
    return;
  }
  const int32_t n = s.right - s.left;
  for (int32_t y = s.top; y < s.bottom; ++y) {
    if (v.xs == 1) {
      op(v.At(s.left, y), n, ptrdiff_t(1));
    } else if (v.xs == -1) {
      op(v.At(s.right - 1, y), n, ptrdiff_t(1));
    } else {
      op(v.At(s.left, y), n, v.xs);
    }
  }
}

}  // namespace kit

struct KitAccess {
  using Stroke = CGapiBitmapFont::Stroke;
  using Lanes = CGapiBitmapFont::Lanes;
  static kit::View ViewOf(const CGapiSurface& s) {
    return {s.origin_, int32_t(s.width_), int32_t(s.height_), s.xPitch_ / 2, s.yPitch_ / 2};
  }
  // Lets a surface show memory it does not own (tests: a surface inside a
  // guarded block, with any layout). Pitches in bytes.
  static void Attach(CGapiSurface& s, uint16_t* origin, DWORD w, DWORD h, LONG xPitch,
                     LONG yPitch) {
    s.Reset();
    s.AttachMemory(origin, w, h, xPitch, yPitch);
  }
  static void Touched(CGapiSurface& s) { s.Touched(); }
  static bool NeedsKeyTest(CGapiSurface& s) { return s.NeedsKeyTest(); }
  static bool HasKey(const CGapiSurface& s) { return s.hasKey_; }
  static uint16_t Key(const CGapiSurface& s) { return s.key_; }
  static bool Built(const CGapiBitmapFont& f) { return f.built_; }
};

#endif
