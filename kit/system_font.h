// The kit's own font, for text drawn in a colour.
#ifndef TIPSOGRAPH_KIT_SYSTEM_FONT_H
#define TIPSOGRAPH_KIT_SYSTEM_FONT_H

#include "kit/kit_access.h"

#include <cstdint>

namespace kit {

constexpr int kSystemFontHeight = 8;

struct SystemGlyph {
  uint8_t rows[kSystemFontHeight];  // bit c: column c, from the left
  uint8_t width;
};

// Null for a character the font does not have (anything but 32 to 126).
const SystemGlyph* SystemGlyphFor(WCHAR c);
// From the first glyph column to the last; characters without a glyph take
// no room.
int64_t SystemTextWidth(LPCWSTR text);
// Top-left of the text at (x, y); clipped to v.
void DrawSystemText(const View& v, int64_t x, int64_t y, LPCWSTR text, uint16_t colour);

}  // namespace kit

#endif
