// The program's pictures, drawn in code.
#ifndef TIPSOGRAPH_TOOLS_ARTGEN_ARTWORK_H
#define TIPSOGRAPH_TOOLS_ARTGEN_ARTWORK_H

#include <cstdint>
#include <vector>

#include "image.h"

namespace artgen {

// The whole 240x320 screen as it stands before anything is drawn on it.
Image MakeBackground();
// The 100x43 icon sheet. Its pictures that are drawn over the background
// (the plate, the highlighted figures) carry the background around them.
Image MakeSprites(const Image& background);

// The window icon at one size, 8 bits a channel with straight alpha
// (0xAARRGGBB).
struct IconImage {
  int size = 0;
  std::vector<uint32_t> argb;
};
struct IconShape;
IconImage MakeIcon(int size, const std::vector<IconShape>& shapes);
IconImage MakeIcon(int size);

// The window icon's sizes, and the desktop's: those and three larger ones.
inline constexpr int kWindowIconSizes[] = {16, 32, 48};
inline constexpr int kDesktopIconSizes[] = {16, 32, 48, 64, 128, 256};
// The sizes a phone asks a web app for: its home screen and its splash
// screen; the same two in the maskable form, and that form at the size a
// home screen of the other kind takes its touch icon.
inline constexpr int kWebIconSizes[] = {192, 512};
inline constexpr int kTouchIconSize = 180;

// The icon is drawn from these shapes on a square of kIconUnits, the later
// over the earlier: the same description gives its pixels at any size and
// its vector form.
inline constexpr double kIconUnits = 48;
struct IconShape {
  enum class Kind {
    Box,      // x0..x1 by y0..y1, its corners rounded with radius corner
    Ellipse,  // the ellipse in the box x0..x1 by y0..y1, only where y >= cutAbove
  };
  Kind kind;
  Rgb colour;
  double x0, y0, x1, y1;
  double corner;
  double cutAbove;
};
const std::vector<IconShape>& IconShapes();
// The maskable form: the tile fills the whole square, opaque, and the glass
// is drawn smaller so that it stays inside the middle circle (four fifths of
// the side across) that a phone's mask of any shape keeps.
const std::vector<IconShape>& MaskableIconShapes();

}  // namespace artgen

#endif
