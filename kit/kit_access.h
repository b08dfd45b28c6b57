// Inside the kit: pixel addressing, colour conversion and clipping shared by
// the drawing operations, the state the kit keeps of each of its objects,
// and KitAccess, the one door to that state for kit code and the kit's own
// tests.
#ifndef TIPSOGRAPH_KIT_KIT_ACCESS_H
#define TIPSOGRAPH_KIT_KIT_ACCESS_H

#include "frame/gapikit.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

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

// What the kit keeps of each of its objects. Each lives in the object's own
// fixed storage (frame/gapikit.h sizes it; KitAccess checks the size): a
// constructor has no result to give, so making an object allocates
// nothing, and what does grow (pixels, the back buffer, a font's drawn
// pixels, a blit's copy set aside) is allocated without throwing by the
// call that needs it, which answers GDERR_OUTOFMEMORY when it cannot be
// had.
struct SurfaceState {
  std::unique_ptr<uint16_t[]> owned;  // the surface's own pixels, if any
  uint16_t* origin = nullptr;         // pixel (0, 0)
  DWORD width = 0;
  DWORD height = 0;
  LONG xPitch = 0;  // in bytes
  LONG yPitch = 0;
  bool hasKey = false;
  uint16_t key = 0;
  bool locked = false;
  CGapiDisplay* display = nullptr;    // whose back buffer this surface shows
  CGapiSurface* nextBound = nullptr;  // the display's next such surface
};

// A drawn (neither key nor magenta) pixel of a glyph, relative to the top
// left of its place on the text line.
struct Ink {
  uint16_t dx;
  uint16_t dy;
  uint16_t colour;
};

struct Glyph {
  uint16_t left = 0;   // the cell's first column on the strip
  uint16_t width = 0;  // its columns; 0 for a code without a cell
  uint32_t ink = 0;    // its first pixel in FontState::ink
};

struct FontState {
  Glyph glyphs[96] = {};       // codes 32 to 127
  uint32_t inkCount = 0;       // glyph i's ink ends where glyph i + 1's begins
  std::unique_ptr<Ink[]> ink;  // every glyph's, in code order
  bool built = false;
};

struct DisplayState {
  // Render thread (and the main thread before and after it runs).
  std::unique_ptr<uint16_t[]> back;  // laid out like the panel
  CGapiSurface* bound = nullptr;     // the first surface showing it
  DWORD flags = 0;
  HWND window = nullptr;
  int32_t panelXPitch = 0;  // the panel's layout, in bytes
  int32_t panelYPitch = 0;
  int32_t panelOrigin = 0;
  // Shared between the main and the render thread.
  std::atomic<DWORD> mode{GDDISPLAYMODE_PORTRAIT};
  std::atomic<bool> open{false};
  std::atomic<bool> suspended{false};
  std::atomic<bool> lost{false};
};

struct InputState {
  std::atomic<bool> open{false};
};

struct TimerState {
  // Written by StartTimer on the main thread, read by the render thread.
  std::atomic<int64_t> periodNs{0};
  std::atomic<int64_t> nextNs{0};  // steady_clock time of the next frame
};

// Surfaces (surface.cpp).
// Empties the surface: its pixels go, and so do its key and its lock.
void ResetSurface(CGapiSurface& s);
// Points an empty surface at its pixels; pitches in bytes, whole pixels.
// Anything else leaves the surface empty.
void AttachMemory(CGapiSurface& s, uint16_t* origin, DWORD width, DWORD height, LONG xPitch,
                  LONG yPitch);
// The display (display.cpp): the surface no longer shows its back buffer.
void Unbind(CGapiDisplay& display, CGapiSurface& s);

}  // namespace kit

// The one door to the classes' state for kit code and the kit's own tests.
struct KitAccess {
  template <typename State, typename Object>
  static State& Place(Object& o) {
    static_assert(sizeof(State) <= sizeof(o.state_) && alignof(State) <= alignof(Object),
                  "the object's storage in frame/gapikit.h is too small for its state");
    return *std::launder(reinterpret_cast<State*>(o.state_));
  }
  static kit::SurfaceState& Of(CGapiSurface& s) { return Place<kit::SurfaceState>(s); }
  static const kit::SurfaceState& Of(const CGapiSurface& s) {
    return Of(const_cast<CGapiSurface&>(s));
  }
  static kit::FontState& FontOf(CGapiBitmapFont& f) {
    static_assert(sizeof(kit::FontState) <= sizeof(f.fontState_) &&
                  alignof(kit::FontState) <= alignof(CGapiBitmapFont));
    return *std::launder(reinterpret_cast<kit::FontState*>(f.fontState_));
  }
  static kit::DisplayState& Of(CGapiDisplay& d) { return Place<kit::DisplayState>(d); }
  static kit::InputState& Of(CGapiInput& i) { return Place<kit::InputState>(i); }
  static kit::TimerState& Of(CGapiTimer& t) { return Place<kit::TimerState>(t); }

  static kit::View ViewOf(const CGapiSurface& s) {
    const kit::SurfaceState& st = Of(s);
    return {st.origin, int32_t(st.width), int32_t(st.height), st.xPitch / 2, st.yPitch / 2};
  }
};

#endif
