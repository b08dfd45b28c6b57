// DrawTextW, with a bitmap font or with the kit's own font in a colour.
#include "frame/gapikit.h"
#include "kit/kit_access.h"
#include "kit/system_font.h"

#include <climits>
#include <cstring>

namespace {

LONG ToLong(int64_t n) {
  return LONG(std::clamp<int64_t>(n, LONG_MIN, LONG_MAX));
}

// Where the text begins for its alignment.
int64_t StartX(LONG x, int64_t width, DWORD flags) {
  if (flags & GDDRAWTEXT_CENTER) return int64_t(x) - width / 2;
  if (flags & GDDRAWTEXT_RIGHT) return int64_t(x) - width;
  return x;
}

// The strokes first to end, each n pixels long, onto the place at base,
// in vectors of n pixels (a narrower one put in a wider vector would go
// through memory).
template <int n>
__attribute__((always_inline)) inline void PutStrokes(uint16_t* base, const int32_t* offsets,
                                                      const KitAccess::Stroke* strokes,
                                                      uint32_t first, uint32_t end) {
  typedef uint16_t Row __attribute__((vector_size(n * sizeof(uint16_t))));
  for (uint32_t k = first; k != end; ++k) {
    uint16_t* at = base + offsets[k];
    if constexpr (n == 1) {
      *at = strokes[k].colour[0];
    } else {
      Row below, mask, colour;
      std::memcpy(&below, at, sizeof below);
      std::memcpy(&mask, &strokes[k].mask, sizeof mask);
      std::memcpy(&colour, &strokes[k].colour, sizeof colour);
      below = (below & ~mask) | colour;
      std::memcpy(at, &below, sizeof below);
    }
  }
}

}  // namespace

HRESULT CGapiSurface::DrawTextW(LONG x, LONG y, LPCWSTR text, CGapiBitmapFont* font, DWORD flags,
                                const GDTEXTFX* /*fx*/, LONG* width) {
  if (width != nullptr) *width = 0;
  if (text == nullptr || font == nullptr || !KitAccess::Built(*font)) return GDERR_INVALIDPARAMS;
  const auto& glyphs = font->glyphs_;
  // Only the glyphs' widths are needed to measure or align; text drawn
  // from x needs no measuring.
  const bool measure = width != nullptr || (flags & (GDDRAWTEXT_CENTER | GDDRAWTEXT_RIGHT)) != 0 ||
                       (flags & GDDRAWTEXT_CALCWIDTH) != 0;
  int64_t total = 0;
  if (measure) {
    for (const WCHAR* t = text; *t != 0; ++t) {
      if (*t >= 32 && *t <= 127) total += glyphs[size_t(*t - 32)].width;
    }
  }
  if (width != nullptr) *width = ToLong(total);
  if (flags & GDDRAWTEXT_CALCWIDTH) return S_OK;

  const kit::View d = KitAccess::ViewOf(*this);
  const kit::View f = KitAccess::ViewOf(*font);
  if (d.Empty() || f.Empty()) return S_OK;
  // Cell row r (1 to height - 1; row 0 holds the marks) lands on y + r - 1.
  const int64_t top = int64_t(y) - 1;
  if (std::max<int64_t>(1, -top) >= std::min<int64_t>(f.h, int64_t(d.h) - top)) return S_OK;
  // A strip drawn on or replaced since its ink was listed is read again,
  // once: text always draws from the list.
  if (font->inkChanges_ != font->changes_) font->BuildInk();
  const int32_t* offsets = font->InkOffsets(d.xs, d.ys);
  const uint16_t* colours = font->inkColour_.data();
  const CGapiBitmapFont::Ink* ink = font->ink_.data();
  const int64_t rows = f.h - 1;  // a glyph's rows on the line
  const bool rowsInside = y >= 0 && int64_t(y) + rows <= d.h;
  // Rows of pixels next to each other take a glyph row eight pixels at a
  // time, where all eight lie inside the surface.
  const bool strokes = rowsInside && d.xs == 1 && d.ys > 0;
  const int32_t* strokeOffsets = strokes ? font->StrokeOffsets(d.ys) : nullptr;
  const KitAccess::Stroke* stroke = font->strokes_.data();

  int64_t cx = StartX(x, total, flags);
  for (const WCHAR* t = text; *t != 0 && cx < d.w; ++t) {
    if (*t < 32 || *t > 127) continue;
    const size_t i = size_t(*t - 32);
    const CGapiBitmapFont::Glyph& g = glyphs[i];
    if (g.width <= 0) continue;
    const uint32_t first = font->inkFirst_[i], end = font->inkFirst_[i + 1];
    if (strokes && cx >= 0 && cx + font->strokeReach_[i] <= d.w) {
      uint16_t* base = d.At(int32_t(cx), y);
      const uint32_t* range = &font->strokeFirst_[4 * i];
      PutStrokes<8>(base, strokeOffsets, stroke, range[0], range[1]);
      PutStrokes<4>(base, strokeOffsets, stroke, range[1], range[2]);
      PutStrokes<2>(base, strokeOffsets, stroke, range[2], range[3]);
      PutStrokes<1>(base, strokeOffsets, stroke, range[3], range[4]);
    } else if (rowsInside && cx >= 0 && cx + g.width <= d.w) {
      uint16_t* base = d.At(int32_t(cx), y);
      for (uint32_t k = first; k != end; ++k) base[offsets[k]] = colours[k];
    } else {
      // A glyph that the surface's edge cuts: each pixel tested.
      for (uint32_t k = first; k != end; ++k) {
        const int64_t px = cx + ink[k].dx;
        const int64_t py = int64_t(y) + ink[k].dy;
        if (px >= 0 && px < d.w && py >= 0 && py < d.h) {
          *d.At(int32_t(px), int32_t(py)) = colours[k];
        }
      }
    }
    cx += g.width;
  }
  Touched();
  return S_OK;
}

HRESULT CGapiSurface::DrawTextW(LONG x, LONG y, LPCWSTR text, COLORREF colour, DWORD flags,
                                const GDTEXTFX* /*fx*/, LONG* width) {
  if (width != nullptr) *width = 0;
  if (text == nullptr) return GDERR_INVALIDPARAMS;
  const int64_t total = kit::SystemTextWidth(text);
  if (width != nullptr) *width = ToLong(total);
  if (flags & GDDRAWTEXT_CALCWIDTH) return S_OK;
  const kit::View d = KitAccess::ViewOf(*this);
  kit::DrawSystemText(d, StartX(x, total, flags), y, text, kit::To565(colour));
  Touched();
  return S_OK;
}
