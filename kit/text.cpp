// DrawTextW, with a bitmap font or with the kit's own font in a colour.
#include "frame/gapikit.h"
#include "kit/kit_access.h"
#include "kit/system_font.h"

#include <algorithm>
#include <climits>

namespace {

// Draws text in two ways that share one order: zero the reported width, check the arguments,
// measure, report, stop there for GDDRAWTEXT_CALCWIDTH, and otherwise align and draw. Bitmap fonts
// are drawn here from their lists of ink pixels, while coloured text goes to DrawSystemText.
// Widths are summed in 64 bits and clamped only for the report, so alignment works from the full
// sum.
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
  if (text == nullptr || font == nullptr || !KitAccess::FontOf(*font).built) {
    return GDERR_INVALIDPARAMS;
  }
  const kit::FontState& f = KitAccess::FontOf(*font);
  int64_t total = 0;
  for (const WCHAR* t = text; *t != 0; ++t) {
    // Codes outside 32 to 127 add no width, and the drawing loop skips them too, so measuring and
    // drawing agree.
    if (*t >= 32 && *t <= 127) total += f.glyphs[*t - 32].width;
  }
  if (width != nullptr) *width = ToLong(total);
  if (flags & GDDRAWTEXT_CALCWIDTH) return S_OK;

  const kit::View d = KitAccess::ViewOf(*this);
  if (d.Empty()) return S_OK;
  // Each drawn pixel of each glyph where it lands, if that is on the
  // surface.
  int64_t cx = StartX(x, total, flags);
  // Widths are never negative, so once cx reaches the right edge no later glyph can be visible.
  for (const WCHAR* t = text; *t != 0 && cx < d.w; ++t) {
    if (*t < 32 || *t > 127) continue;
    const size_t i = size_t(*t - 32);
    // The last glyph has no successor to mark its end, so inkCount does.
    const uint32_t end = i + 1 < 96 ? f.glyphs[i + 1].ink : f.inkCount;
    for (uint32_t k = f.glyphs[i].ink; k != end; ++k) {
      const kit::Ink& ink = f.ink[k];
      const int64_t px = cx + ink.dx, py = int64_t(y) + ink.dy;
      // As unsigned, a negative coordinate becomes huge, so one comparison rejects both sides.
      if (uint64_t(px) < uint64_t(d.w) && uint64_t(py) < uint64_t(d.h)) {
        *d.At(int32_t(px), int32_t(py)) = ink.colour;
      }
    }
    cx += f.glyphs[i].width;
  }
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
  return S_OK;
}
