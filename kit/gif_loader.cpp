// Decodes with giflib's record-level reader, so that nothing is allocated
// before the sizes have been checked and nothing is decoded past the first
// image.
#include "kit/gif_loader.h"

#include "frame/gapikit.h"
#include "kit/kit_access.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>

namespace kit {
namespace {

// Turns a GIF held in memory into one 5-6-5 image the size of its logical screen. DecodeGif
// empties the result and calls Decode, which opens giflib on a Reader cursor, skips extension
// records up to the first image descriptor, checks the sizes, builds a palette and writes each row
// through it. The descriptor has to be read before the lines, and giflib hands the lines over in
// stored order. The finished image is moved to the caller only after its last row, so a failure
// part way leaves the result empty.
struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at;
};

// A request is cut to what is left, and giflib takes the short count as a read error. With size 20
// and at 15, a request for 8 copies 5 and leaves at at 20; at never passes size, so the
// subtraction cannot wrap.
int ReadFromMemory(GifFileType* gif, GifByteType* into, int count) {
  auto* r = static_cast<Reader*>(gif->UserData);
  if (count <= 0) return 0;
  size_t n = std::min(size_t(count), r->size - r->at);
  std::memcpy(into, r->data + r->at, n);
  r->at += n;
  return int(n);
}

// Closes the decoder on every return from Decode; gif is null when the open failed.
struct GifCloser {
  GifFileType* gif;
  ~GifCloser() {
    int error = 0;
    if (gif) DGifCloseFile(gif, &error);
  }
};

bool SkipExtension(GifFileType* gif) {
  int code = 0;
  GifByteType* block = nullptr;
  if (DGifGetExtension(gif, &code, &block) != GIF_OK) return false;
  // A GIF can hold any number of sub-blocks; the reader stops at the end of
  // the data, so this loop ends too.
  while (block != nullptr) {
    if (DGifGetExtensionNext(gif, &block) != GIF_OK) return false;
  }
  return true;
}

std::array<uint16_t, 256> PaletteOf(const ColorMapObject* map) {
  std::array<uint16_t, 256> palette{};  // indices past the map are black
  int count = std::min(map->ColorCount, 256);
  for (int i = 0; i < count; ++i) {
    const GifColorType& c = map->Colors[i];
    palette[size_t(i)] = To565(c.Red, c.Green, c.Blue);
  }
  return palette;
}

bool ValidMap(const ColorMapObject* map) {
  return map != nullptr && map->Colors != nullptr && map->ColorCount > 0;
}

HRESULT Decode(const uint8_t* data, size_t size, DecodedImage* out) {
  if (data == nullptr || size < 13) return GDERR_BADIMAGE;
  Reader reader{data, size, 0};
  int error = 0;
  GifCloser closer{DGifOpen(&reader, ReadFromMemory, &error)};
  GifFileType* gif = closer.gif;
  if (gif == nullptr) return GDERR_BADIMAGE;

  const int64_t width = gif->SWidth, height = gif->SHeight;
  // Both limits are needed: 4096 x 4096 passes the side check but is over kMaxPixels, 4194304.
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
      width * height > kMaxPixels) {
    return GDERR_BADIMAGE;
  }

  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) != GIF_OK) return GDERR_BADIMAGE;
    if (type == EXTENSION_RECORD_TYPE) {
      if (!SkipExtension(gif)) return GDERR_BADIMAGE;
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) return GDERR_BADIMAGE;  // no image at all
    break;
  }
  if (DGifGetImageDesc(gif) != GIF_OK) return GDERR_BADIMAGE;

  const GifImageDesc& desc = gif->Image;
  const int64_t left = desc.Left, top = desc.Top, w = desc.Width, h = desc.Height;
  // readRow writes without bounds checks of its own and relies on this: left 10 with w 95 on a
  // screen 100 wide reaches 105 and is refused.
  if (w <= 0 || h <= 0 || left < 0 || top < 0 || left + w > width || top + h > height) {
    return GDERR_BADIMAGE;
  }
  // The image's own map wins over the global one.
  const ColorMapObject* map = ValidMap(desc.ColorMap) ? desc.ColorMap : gif->SColorMap;
  if (!ValidMap(map)) return GDERR_BADIMAGE;
  const std::array<uint16_t, 256> palette = PaletteOf(map);

  uint16_t background = 0;
  if (ValidMap(gif->SColorMap)) {
    background = PaletteOf(gif->SColorMap)[size_t(gif->SBackGroundColor & 0xFF)];
  }

  DecodedImage image;
  image.width = int32_t(width);
  image.height = int32_t(height);
  image.pixels.reset(new (std::nothrow) uint16_t[size_t(width * height)]);
  std::unique_ptr<GifPixelType[]> line(new (std::nothrow) GifPixelType[size_t(w)]);
  if (image.pixels == nullptr || line == nullptr) return GDERR_OUTOFMEMORY;
  std::fill_n(image.pixels.get(), width * height, background);

  auto readRow = [&](int64_t row) {
    if (DGifGetLine(gif, line.get(), int(w)) != GIF_OK) return false;
    uint16_t* to = image.pixels.get() + (top + row) * width + left;
    // A line entry is one byte, so it cannot index past the 256 palette entries.
    for (int64_t x = 0; x < w; ++x) to[x] = palette[line[size_t(x)]];
    return true;
  };
  // Interlaced rows arrive in four passes. For h = 10 they are 0, 8, then 4, then 2, 6, then 1, 3,
  // 5, 7, 9.
  if (desc.Interlace) {
    static constexpr int64_t kStart[] = {0, 4, 2, 1};
    static constexpr int64_t kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
      for (int64_t row = kStart[pass]; row < h; row += kStep[pass]) {
        if (!readRow(row)) return GDERR_BADIMAGE;
      }
    }
  } else {
    for (int64_t row = 0; row < h; ++row) {
      if (!readRow(row)) return GDERR_BADIMAGE;
    }
  }
  *out = std::move(image);
  return S_OK;
}

}  // namespace

HRESULT DecodeGif(const uint8_t* data, size_t size, DecodedImage* out) {
  if (out == nullptr) return GDERR_INVALIDPARAMS;
  *out = DecodedImage{};
  return Decode(data, size, out);
}

}  // namespace kit
