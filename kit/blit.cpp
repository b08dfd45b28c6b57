// BltFast: copies a source rectangle with its top-left corner at (x, y),
// skipping key pixels on request.
#include "frame/gapikit.h"
#include "kit/kit_access.h"

#include <cstring>
#include <functional>
#include <vector>

namespace {

struct Extent {
  const uint16_t* low;
  const uint16_t* high;  // one past the last pixel
};

// The lowest and one past the highest pixel: each pitch's far end lies on
// the side of its sign.
__attribute__((always_inline)) inline Extent ExtentOf(const kit::View& v) {
  const ptrdiff_t across = ptrdiff_t(v.w - 1) * v.xs, down = ptrdiff_t(v.h - 1) * v.ys;
  const ptrdiff_t low = std::min<ptrdiff_t>(across, 0) + std::min<ptrdiff_t>(down, 0);
  const ptrdiff_t high = std::max<ptrdiff_t>(across, 0) + std::max<ptrdiff_t>(down, 0);
  return {v.origin + low, v.origin + high + 1};
}

__attribute__((always_inline)) inline bool Overlap(const kit::View& a, const kit::View& b) {
  Extent ea = ExtentOf(a), eb = ExtentOf(b);
  return std::less<const uint16_t*>()(ea.low, eb.high) &&
         std::less<const uint16_t*>()(eb.low, ea.high);
}

bool Unit(ptrdiff_t step) {
  return step == 1 || step == -1;
}

// n pixels next to each other in memory. Rows of icons are a few pixels
// long: they are moved in words of four pixels here rather than by a call.
inline void CopyRow(uint16_t* to, const uint16_t* from, int32_t n) {
  if (n > 32) {
    std::memcpy(to, from, size_t(n) * sizeof(uint16_t));
    return;
  }
  for (; n >= 4; n -= 4, to += 4, from += 4) std::memcpy(to, from, 4 * sizeof(uint16_t));
  for (; n > 0; --n) *to++ = *from++;
}

// n pixels, each but those of the key: a select, not a branch. The two
// rows never share memory (the caller has set an overlapping source
// aside), which spares the loop a test for it on every row.
__attribute__((always_inline)) inline void CopyRowKeyed(uint16_t* __restrict to,
                                                        const uint16_t* __restrict from, int32_t n,
                                                        uint16_t key) {
  for (int32_t i = 0; i < n; ++i) {
    const uint16_t keep = uint16_t(-uint16_t(from[i] == key));
    to[i] = uint16_t((from[i] & ~keep) | (to[i] & keep));
  }
}

// Copies w x h pixels from s at (sx, sy) to d at (dx, dy); all inside.
void Copy(const kit::View& d, int32_t dx, int32_t dy, const kit::View& s, int32_t sx, int32_t sy,
          int32_t w, int32_t h) {
  if (d.xs == 1 && s.xs == 1 && d.ys == w && s.ys == w) {
    // Whole rows of the same width on both sides: one block.
    std::memcpy(d.At(dx, dy), s.At(sx, sy), size_t(w) * size_t(h) * sizeof(uint16_t));
    return;
  }
  if (d.xs == s.xs && Unit(d.xs)) {
    // Rows lie the same way in both: each row is one block of memory.
    const int32_t first = d.xs > 0 ? 0 : w - 1;
    uint16_t* to = d.At(dx + first, dy);
    const uint16_t* from = s.At(sx + first, sy);
    for (int32_t row = 0; row < h; ++row, to += d.ys, from += s.ys) CopyRow(to, from, w);
    return;
  }
  if (d.ys == s.ys && Unit(d.ys)) {
    const int32_t first = d.ys > 0 ? 0 : h - 1;
    for (int32_t col = 0; col < w; ++col) {
      std::memcpy(d.At(dx + col, dy + first), s.At(sx + col, sy + first),
                  size_t(h) * sizeof(uint16_t));
    }
    return;
  }
  for (int32_t row = 0; row < h; ++row) {
    uint16_t* to = d.At(dx, dy + row);
    const uint16_t* from = s.At(sx, sy + row);
    for (int32_t n = w; n > 0; --n, to += d.xs, from += s.xs) *to = *from;
  }
}

// Eight and four pixels in one step, portable to any target with vectors
// (SSE2, NEON, WebAssembly's SIMD).
typedef uint16_t Lanes8 __attribute__((vector_size(16)));
typedef uint16_t Lanes4 __attribute__((vector_size(8)));

// Hands the row of w pixels to op(i, lanes) in steps of L pixels, the last
// step ending at the row's end and overlapping the one before it: an
// operation that gives the same pixel the same value twice needs no step
// of another size. Rows under four pixels go one by one (L = 1).
template <typename Op>
__attribute__((always_inline)) inline void ShortRowSteps(int32_t w, Op op) {
  if (w >= 8) {
    int32_t i = 0;
    for (; i + 8 < w; i += 8) op.template Step<Lanes8>(i);
    op.template Step<Lanes8>(w - 8);
  } else if (w >= 4) {
    op.template Step<Lanes4>(0);
    op.template Step<Lanes4>(w - 4);
  } else {
    for (int32_t i = 0; i < w; ++i) op.One(i);
  }
}

// Short rows (icons, sprites), both sides laid out in rows of increasing
// addresses, with no call per row and no choice of code at run time. A
// pixel copied twice, or kept twice, ends the same. The rows never share
// memory.
struct ShortCopy {
  uint16_t* __restrict to;
  const uint16_t* __restrict from;
  template <typename V>
  void Step(int32_t i) const {
    V v;
    std::memcpy(&v, from + i, sizeof v);
    std::memcpy(to + i, &v, sizeof v);
  }
  void One(int32_t i) const { to[i] = from[i]; }
};

struct ShortKeyedCopy {
  uint16_t* __restrict to;
  const uint16_t* __restrict from;
  uint16_t key;
  template <typename V>
  void Step(int32_t i) const {
    V source, below;
    std::memcpy(&source, from + i, sizeof source);
    std::memcpy(&below, to + i, sizeof below);
    const V keep = V(source == key);
    const V out = (source & ~keep) | (below & keep);
    std::memcpy(to + i, &out, sizeof out);
  }
  void One(int32_t i) const {
    const uint16_t keep = uint16_t(-uint16_t(from[i] == key));
    to[i] = uint16_t((from[i] & ~keep) | (to[i] & keep));
  }
};

void CopyShortRows(uint16_t* to, ptrdiff_t toRow, const uint16_t* from, ptrdiff_t fromRow,
                   int32_t w, int32_t h) {
  for (int32_t row = 0; row < h; ++row, to += toRow, from += fromRow) {
    ShortRowSteps(w, ShortCopy{to, from});
  }
}

void CopyKeyedShortRows(uint16_t* to, ptrdiff_t toRow, const uint16_t* from, ptrdiff_t fromRow,
                        int32_t w, int32_t h, uint16_t key) {
  for (int32_t row = 0; row < h; ++row, to += toRow, from += fromRow) {
    ShortRowSteps(w, ShortKeyedCopy{to, from, key});
  }
}

// Copies w x h pixels as Copy does, leaving those of the key out.
__attribute__((always_inline)) inline void CopyKeyedRows(const kit::View& d, int32_t dx, int32_t dy,
                                                         const kit::View& s, int32_t sx, int32_t sy,
                                                         int32_t w, int32_t h, uint16_t key) {
  if (d.xs == s.xs && Unit(d.xs)) {
    // Rows lie the same way in both: each row a run in memory.
    const int32_t first = d.xs > 0 ? 0 : w - 1;
    uint16_t* to = d.At(dx + first, dy);
    const uint16_t* from = s.At(sx + first, sy);
    for (int32_t row = 0; row < h; ++row, to += d.ys, from += s.ys) {
      CopyRowKeyed(to, from, w, key);
    }
    return;
  }
  for (int32_t row = 0; row < h; ++row) {
    uint16_t* to = d.At(dx, dy + row);
    const uint16_t* from = s.At(sx, sy + row);
    for (int32_t n = w; n > 0; --n, to += d.xs, from += s.xs) {
      const uint16_t keep = uint16_t(-uint16_t(*from == key));
      *to = uint16_t((*from & ~keep) | (*to & keep));
    }
  }
}

#if defined(__x86_64__) || defined(__i386__)
// The same, built for AVX2 as well: twice the pixels a step where the
// processor has it, chosen once at run time.
__attribute__((target("avx2"))) void CopyKeyedAvx2(const kit::View& d, int32_t dx, int32_t dy,
                                                   const kit::View& s, int32_t sx, int32_t sy,
                                                   int32_t w, int32_t h, uint16_t key) {
  CopyKeyedRows(d, dx, dy, s, sx, sy, w, h, key);
}

void CopyKeyed(const kit::View& d, int32_t dx, int32_t dy, const kit::View& s, int32_t sx,
               int32_t sy, int32_t w, int32_t h, uint16_t key) {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) {
    CopyKeyedAvx2(d, dx, dy, s, sx, sy, w, h, key);
  } else {
    CopyKeyedRows(d, dx, dy, s, sx, sy, w, h, key);
  }
}
#else
// Elsewhere (the browser's WebAssembly, say) the compiler's own vectors.
void CopyKeyed(const kit::View& d, int32_t dx, int32_t dy, const kit::View& s, int32_t sx,
               int32_t sy, int32_t w, int32_t h, uint16_t key) {
  CopyKeyedRows(d, dx, dy, s, sx, sy, w, h, key);
}
#endif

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

  const bool keyed = (flags & GDBLTFAST_KEYSRC) != 0 && source->NeedsKeyTest();
  const uint16_t key = source->key_;

  std::vector<uint16_t> copy;
  int32_t fromX = int32_t(sx), fromY = int32_t(sy);
  if (Overlap(d, s)) {
    // The same memory on both sides (a surface onto itself, or two views of
    // one back buffer): take the source rectangle aside first.
    copy.resize(size_t(w * h));
    kit::View aside{copy.data(), int32_t(w), int32_t(h), 1, ptrdiff_t(w)};
    Copy(aside, 0, 0, s, fromX, fromY, int32_t(w), int32_t(h));
    s = aside;
    fromX = fromY = 0;
  }
  if (w <= 32 && d.xs == 1 && s.xs == 1) {
    uint16_t* to = d.At(int32_t(dx), int32_t(dy));
    const uint16_t* from = s.At(fromX, fromY);
    if (keyed) {
      CopyKeyedShortRows(to, d.ys, from, s.ys, int32_t(w), int32_t(h), key);
    } else {
      CopyShortRows(to, d.ys, from, s.ys, int32_t(w), int32_t(h));
    }
  } else if (keyed) {
    CopyKeyed(d, int32_t(dx), int32_t(dy), s, fromX, fromY, int32_t(w), int32_t(h), key);
  } else {
    Copy(d, int32_t(dx), int32_t(dy), s, fromX, fromY, int32_t(w), int32_t(h));
  }
  Touched();
  return S_OK;
}
