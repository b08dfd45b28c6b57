// DrawTextW, with a bitmap font or with the kit's own font in a colour.
#include "frame/gapikit.h"
#include "kit/kit_access.h"
#include "kit/system_font.h"

#include <climits>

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

}  // namespace

HRESULT CGapiSurface::DrawTextW(LONG x, LONG y, LPCWSTR text, CGapiBitmapFont* font, DWORD flags,
                                const GDTEXTFX* /*fx*/, LONG* width) {
  if (width != nullptr) *width = 0;
  if (text == nullptr || font == nullptr || !KitAccess::Built(*font)) return GDERR_INVALIDPARAMS;
  const auto& glyphs = font->glyphs_;
  auto cellOf = [&glyphs](WCHAR c) -> const CGapiBitmapFont::Glyph* {
    if (c < 32 || c > 127) return nullptr;
    const CGapiBitmapFont::Glyph& g = glyphs[size_t(c - 32)];
    return g.width > 0 ? &g : nullptr;
  };
  int64_t total = 0;
  for (const WCHAR* t = text; *t != 0; ++t) {
    if (const auto* g = cellOf(*t)) total += g->width;
  }
  if (width != nullptr) *width = ToLong(total);
  if (flags & GDDRAWTEXT_CALCWIDTH) return S_OK;

  const kit::View d = KitAccess::ViewOf(*this);
  const kit::View f = KitAccess::ViewOf(*font);
  if (d.Empty() || f.Empty()) return S_OK;
  const uint16_t key = font->hasKey_ ? font->key_ : kit::kMagenta565;
  // Cell row r (1 to height - 1; row 0 holds the marks) lands on y + r - 1.
  const int64_t top = int64_t(y) - 1;
  const int64_t rowFirst = std::max<int64_t>(1, -top);
  const int64_t rowEnd = std::min<int64_t>(f.h, int64_t(d.h) - top);
  if (rowFirst >= rowEnd) return S_OK;

  int64_t cx = StartX(x, total, flags);
  const bool inkFresh = font->inkChanges_ == font->changes_;
  for (const WCHAR* t = text; *t != 0 && cx < d.w; ++t) {
    const auto* g = cellOf(*t);
    if (g == nullptr) continue;
    if (inkFresh) {
      // Only the glyph's drawn pixels; the bounds test per pixel only for a
      // glyph that the surface's edge cuts.
      const size_t i = size_t(g - glyphs.data());
      const CGapiBitmapFont::Ink* ink = font->ink_.data() + font->inkFirst_[i];
      const CGapiBitmapFont::Ink* end = font->ink_.data() + font->inkFirst_[i + 1];
      const bool inside = cx >= 0 && cx + g->width <= d.w && y >= 0 && int64_t(y) + f.h - 1 <= d.h;
      if (inside) {
        uint16_t* base = d.At(int32_t(cx), int32_t(y));
        for (; ink != end; ++ink) base[ink->dy * d.ys + ink->dx * d.xs] = ink->colour;
      } else {
        for (; ink != end; ++ink) {
          const int64_t px = cx + ink->dx;
          const int64_t py = int64_t(y) + ink->dy;
          if (px >= 0 && px < d.w && py >= 0 && py < d.h) {
            *d.At(int32_t(px), int32_t(py)) = ink->colour;
          }
        }
      }
      cx += g->width;
      continue;
    }
    // The strip changed since the font was built: read the cell as it is
    // in the strip now, and the part of it on this surface.
    const int64_t cellLeft = g->left;
    const int64_t cellWidth = std::min<int64_t>(g->width, int64_t(f.w) - cellLeft);
    const int64_t colFirst = std::max<int64_t>(0, -cx);
    const int64_t colEnd = std::min<int64_t>(cellWidth, int64_t(d.w) - cx);
    if (colFirst < colEnd) {
      // Clipped above: the loops step through both surfaces by their pitches.
      for (int64_t r = rowFirst; r < rowEnd; ++r) {
        const uint16_t* from = f.At(int32_t(cellLeft + colFirst), int32_t(r));
        uint16_t* to = d.At(int32_t(cx + colFirst), int32_t(top + r));
        for (int64_t c = colFirst; c < colEnd; ++c, from += f.xs, to += d.xs) {
          const uint16_t p = *from;
          if (p != key && p != kit::kMagenta565) *to = p;
        }
      }
    }
    cx += g->width;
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
