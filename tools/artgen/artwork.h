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
IconImage MakeIcon(int size);

}  // namespace artgen

#endif
