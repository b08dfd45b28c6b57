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
  BuildInk();
  return S_OK;
}

// The drawn pixels of each cell, so that text costs only the pixels it
// puts down. Cell row r (from 1; row 0 holds the marks) is line row r - 1.
// The strip may have been replaced or drawn on since the cells were found:
// each cell is read as the strip holds it now, as far as it lies on it.
void CGapiBitmapFont::BuildInk() {
  const kit::View v = KitAccess::ViewOf(*this);
  const uint16_t key = hasKey_ ? key_ : kit::kMagenta565;
  ink_.clear();
  inkColour_.clear();
  strokes_.clear();
  strokeDx_.clear();
  strokeDy_.clear();
  struct Placed {
    Stroke stroke;
    uint16_t dx, dy;
  };
  std::vector<Placed> byWidth[4];
  for (size_t i = 0; i < glyphs_.size(); ++i) {
    inkFirst_[i] = uint32_t(ink_.size());
    strokeReach_[i] = 0;
    const Glyph& g = glyphs_[i];
    const int32_t columns = v.Empty() ? 0 : std::min<int32_t>(g.width, v.w - g.left);
    for (int32_t r = 1; r < v.h; ++r) {
      // The row's ink, then its span cut into strokes of 8, then 4, 2, 1.
      // No ink: low = high = 0, and no stroke (columns may be below 0 for a
      // cell that lies past the strip's edge).
      int32_t low = -1, high = 0;
      for (int32_t c = 0; c < columns; ++c) {
        const uint16_t p = *v.At(g.left + c, r);
        if (p != key && p != kit::kMagenta565) {
          ink_.push_back({uint16_t(c), uint16_t(r - 1), p});
          inkColour_.push_back(p);
          if (low < 0) low = c;
          high = c + 1;
        }
      }
      for (int32_t c0 = std::max(low, 0); c0 < high;) {
        int w = 0;
        while (kStrokeWidths[w] > high - c0) ++w;
        const int32_t n = kStrokeWidths[w];
        Placed placed{{}, uint16_t(c0), uint16_t(r - 1)};
        bool inked = false;
        for (int32_t c = c0; c < c0 + n; ++c) {
          const uint16_t p = *v.At(g.left + c, r);
          if (p != key && p != kit::kMagenta565) {
            placed.stroke.mask[c - c0] = 0xFFFF;
            placed.stroke.colour[c - c0] = p;
            inked = true;
          }
        }
        if (inked) {
          byWidth[w].push_back(placed);
          strokeReach_[i] = std::max(strokeReach_[i], c0 + n);
        }
        c0 += n;
      }
    }
    for (int w = 0; w < 4; ++w) {
      strokeFirst_[4 * i + size_t(w)] = uint32_t(strokes_.size());
      for (const Placed& placed : byWidth[w]) {
        strokes_.push_back(placed.stroke);
        strokeDx_.push_back(placed.dx);
        strokeDy_.push_back(placed.dy);
      }
      byWidth[w].clear();
    }
  }
  inkFirst_[glyphs_.size()] = uint32_t(ink_.size());
  strokeFirst_[4 * glyphs_.size()] = uint32_t(strokes_.size());
  inkChanges_ = changes_;
  offsetXs_ = offsetYs_ = 0;  // the offsets are made again on first use
  inkOffset_.clear();
  strokeYs_ = 0;
  strokeOffset_.clear();
}

const int32_t* CGapiBitmapFont::InkOffsets(ptrdiff_t xs, ptrdiff_t ys) {
  if (xs != offsetXs_ || ys != offsetYs_ || inkOffset_.size() != ink_.size()) {
    inkOffset_.resize(ink_.size());
    for (size_t k = 0; k < ink_.size(); ++k) {
      inkOffset_[k] = int32_t(ptrdiff_t(ink_[k].dy) * ys + ptrdiff_t(ink_[k].dx) * xs);
    }
    offsetXs_ = xs;
    offsetYs_ = ys;
  }
  return inkOffset_.data();
}

const int32_t* CGapiBitmapFont::StrokeOffsets(ptrdiff_t ys) {
  if (ys != strokeYs_ || strokeOffset_.size() != strokes_.size()) {
    strokeOffset_.resize(strokes_.size());
    for (size_t k = 0; k < strokes_.size(); ++k) {
      strokeOffset_[k] = int32_t(ptrdiff_t(strokeDy_[k]) * ys + ptrdiff_t(strokeDx_[k]));
    }
    strokeYs_ = ys;
  }
  return strokeOffset_.data();
}
