// Bitmap fonts: glyph cells from the marks in the strip's top row.
#include "frame/gapikit.h"
#include "kit/kit_access.h"

CGapiBitmapFont::CGapiBitmapFont() = default;
CGapiBitmapFont::~CGapiBitmapFont() = default;

// Each run of white pixels in the top row marks one cell, left to right,
// for the codes 32, 33, ... 127. Runs past the 96th are ignored; codes
// without a run have no cell and draw nothing.
HRESULT CGapiBitmapFont::CreateFont(DWORD /*flags*/, const GDFONTFX* /*fx*/) {
  glyphs_ = {};
  built_ = false;
  const kit::View v = KitAccess::ViewOf(*this);
  if (v.Empty()) return GDERR_NOSURFACE;
  size_t count = 0;
  int32_t runStart = -1;
  const uint16_t* p = v.At(0, 0);
  for (int32_t x = 0; x <= v.w && count < glyphs_.size(); ++x, p += v.xs) {
    const bool white = x < v.w && *p == kit::kWhite565;
    if (white && runStart < 0) runStart = x;
    if (!white && runStart >= 0) {
      glyphs_[count++] = {runStart, x - runStart};
      runStart = -1;
    }
  }
  if (count == 0) return GDERR_BADIMAGE;
  built_ = true;
  return S_OK;
}
