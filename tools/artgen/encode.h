// File formats of the artwork: GIF through giflib, the window icon's .ico
// container, PNG for previews and the desktop's icons, and SVG for the
// desktop's scalable icon.
#ifndef TIPSOGRAPH_TOOLS_ARTGEN_ENCODE_H
#define TIPSOGRAPH_TOOLS_ARTGEN_ENCODE_H

#include <cstdint>
#include <string>
#include <vector>

#include "artwork.h"
#include "image.h"

namespace artgen {

using Bytes = std::vector<uint8_t>;

// One image, one global colour table of the colours in the order they
// first appear, no extensions: the same picture gives the same bytes.
// Empty on failure (more than 256 colours, or giflib refusing).
Bytes EncodeGif(const Image& image, std::string* error);

// An icon directory of 32-bit DIB entries: BITMAPINFOHEADER with the
// height doubled, BGRA rows bottom-up, then the 1-bit AND mask. An image
// of kPngIconSize or more is stored as a PNG file instead, as Windows
// reads its large icons (a DIB of 256 px would weigh 270 KB). Empty if
// libpng fails.
inline constexpr int kPngIconSize = 256;
Bytes EncodeIco(const std::vector<IconImage>& images);

bool WritePng(const std::string& path, const Image& image);
// An icon with its alpha channel.
bool WritePng(const std::string& path, const IconImage& icon);

// The icon's shapes as an SVG document on a kIconUnits square.
std::string EncodeSvg(const std::vector<IconShape>& shapes);

}  // namespace artgen

#endif
