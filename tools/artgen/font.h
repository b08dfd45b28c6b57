// The program's bitmap font: a proportional pixel font for the 96 codes 32
// to 127, eleven rows a glyph. Capitals and digits stand seven rows high
// with their baseline on the glyph's row 8, lower case five rows, and
// descenders take rows 9 and 10; rows 0 and 1 hold only the tops of
// brackets and bars. Digits all have the same width, so a changing number
// keeps its place.
#ifndef TIPSOGRAPH_TOOLS_ARTGEN_FONT_H
#define TIPSOGRAPH_TOOLS_ARTGEN_FONT_H

#include "image.h"

namespace artgen {

constexpr int kFirstCode = 32;
constexpr int kGlyphCount = 96;
constexpr int kGlyphRows = 11;
constexpr int kStripWidth = 1215;
constexpr int kStripHeight = 15;
constexpr int kStripGlyphTop = 4;  // the strip row of glyph row 0

struct Glyph {
  int width = 0;                  // ink columns; the cell is one column wider
  std::vector<std::string> rows;  // kGlyphRows strings of '#' and '.'
};

const Glyph& GlyphFor(int code);

// The strip: white glyphs on magenta, each cell marked in the top row by a
// run of white as wide as the cell, one magenta column between cells.
Image MakeFontStrip();

// Text as the program draws it: the cell's top at y - 1, so glyph row r
// lands on row y + 3 + r. Returns the width of the text.
int DrawText(Image& image, int x, int y, const std::string& text, Rgb colour);
int TextWidth(const std::string& text);

}  // namespace artgen

#endif
