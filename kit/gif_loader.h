// GIF images from memory into RGB 5-6-5 pixels.
#ifndef TIPSOGRAPH_KIT_GIF_LOADER_H
#define TIPSOGRAPH_KIT_GIF_LOADER_H

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kit {

struct DecodedImage {
  int32_t width = 0;
  int32_t height = 0;
  std::unique_ptr<uint16_t[]> pixels;  // rows top down, width pixels each
};

// Decodes the first image of a GIF held in data[0, size). The result has
// the size of the GIF's logical screen; the image is placed at its offset,
// and what it leaves uncovered is the background colour (black without a
// global colour map). The GIF's transparent index is not applied: the
// colour key is the program's business. Returns S_OK, or GDERR_BADIMAGE for
// anything damaged (not a GIF, truncated, bad codes, an image outside the
// screen, no colour map, a size of zero or past the kit's limits), or
// GDERR_OUTOFMEMORY, leaving *out empty.
HRESULT DecodeGif(const uint8_t* data, size_t size, DecodedImage* out);

}  // namespace kit

#endif
