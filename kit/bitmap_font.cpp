// Bitmap fonts: glyph cells from the marks in the strip's top row, and
// their drawn pixels read from the strip once.
#include "frame/gapikit.h"
#include "kit/kit_access.h"

#include <new>

namespace {

constexpr size_t kCells = 96;

// Calls put(i, ink) for each drawn pixel of each cell, in code order. Cell
// row r (from 1; row 0 holds the marks) is line row r - 1.
template <typename Put>
void ForEachInk(const kit::View& v, const kit::Glyph* glyphs, uint16_t key, Put put) {
  for (size_t i = 0; i < kCells; ++i) {
    const kit::Glyph& g = glyphs[i];
    for (int32_t r = 1; r < v.h; ++r) {
      const uint16_t* p = v.At(g.left, r);
      for (int32_t c = 0; c < g.width; ++c, p += v.xs) {
        if (*p != key && *p != kit::kMagenta565) {
          put(i, kit::Ink{uint16_t(c), uint16_t(r - 1), *p});
        }
      }
    }
  }
}

}  // namespace

CGapiBitmapFont::CGapiBitmapFont() {
  new (fontState_) kit::FontState();
}

CGapiBitmapFont::~CGapiBitmapFont() {
  KitAccess::FontOf(*this).~FontState();
}

// Each run of white pixels in the top row marks one cell, left to right,
// for the codes 32, 33, ... 127. Runs past the 96th are ignored; codes
// without a run have no cell and draw nothing.
HRESULT CGapiBitmapFont::CreateFont(DWORD /*flags*/, const GDFONTFX* /*fx*/) {
  kit::FontState& font = KitAccess::FontOf(*this);
  font = kit::FontState();
  const kit::View v = KitAccess::ViewOf(*this);
  if (v.Empty()) return GDERR_NOSURFACE;
  kit::Glyph glyphs[kCells] = {};
  size_t count = 0;
  int32_t runStart = -1;
  const uint16_t* p = v.At(0, 0);
  for (int32_t x = 0; x <= v.w && count < kCells; ++x, p += v.xs) {
    const bool white = x < v.w && *p == kit::kWhite565;
    if (white && runStart < 0) runStart = x;
    if (!white && runStart >= 0) {
      glyphs[count++] = {uint16_t(runStart), uint16_t(x - runStart), 0};
      runStart = -1;
    }
  }
  if (count == 0) return GDERR_BADIMAGE;

  // The cells' drawn pixels, listed once: text costs only the pixels it
  // puts down.
  const kit::SurfaceState& strip = KitAccess::Of(*this);
  const uint16_t key = strip.hasKey ? strip.key : kit::kMagenta565;
  uint32_t inkCount = 0;
  ForEachInk(v, glyphs, key, [&](size_t, const kit::Ink&) { ++inkCount; });
  std::unique_ptr<kit::Ink[]> ink(new (std::nothrow) kit::Ink[inkCount == 0 ? 1 : inkCount]);
  if (ink == nullptr) return GDERR_OUTOFMEMORY;
  uint32_t at = 0;
  size_t glyph = 0;
  ForEachInk(v, glyphs, key, [&](size_t i, const kit::Ink& one) {
    for (; glyph <= i; ++glyph) glyphs[glyph].ink = at;
    ink[at++] = one;
  });
  for (; glyph < kCells; ++glyph) glyphs[glyph].ink = at;

  for (size_t i = 0; i < kCells; ++i) font.glyphs[i] = glyphs[i];
  font.inkCount = inkCount;
  font.ink = std::move(ink);
  font.built = true;
  return S_OK;
}
