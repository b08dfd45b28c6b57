#include "encode.h"

#include <gif_lib.h>
#include <png.h>

#include <cstdio>
#include <map>

namespace artgen {

namespace {

int AppendOutput(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

void Put16(Bytes& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void Put32(Bytes& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

}  // namespace

Bytes EncodeGif(const Image& image, std::string* error) {
  // The palette, in order of first appearance.
  std::map<Rgb, int> index;
  std::vector<Rgb> colours;
  std::vector<GifPixelType> pixels(image.pixels.size());
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    auto [it, added] = index.emplace(image.pixels[i], int(colours.size()));
    if (added) colours.push_back(image.pixels[i]);
    pixels[i] = GifPixelType(it->second);
  }
  if (colours.size() > 256) {
    *error = "more than 256 colours";
    return {};
  }
  int bits = 1;
  while ((1u << bits) < colours.size()) ++bits;
  ColorMapObject* map = GifMakeMapObject(1 << bits, nullptr);
  if (map == nullptr) {
    *error = "no memory for the colour map";
    return {};
  }
  for (int i = 0; i < map->ColorCount; ++i) {
    Rgb c = size_t(i) < colours.size() ? colours[size_t(i)] : 0;
    map->Colors[i] = {GifByteType(c >> 16), GifByteType(c >> 8), GifByteType(c)};
  }

  Bytes out;
  int code = 0;
  GifFileType* gif = EGifOpen(&out, AppendOutput, &code);
  bool ok = gif != nullptr;
  if (ok) {
    EGifSetGifVersion(gif, false);
    ok = EGifPutScreenDesc(gif, image.width, image.height, bits, 0, map) == GIF_OK &&
         EGifPutImageDesc(gif, 0, 0, image.width, image.height, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < image.height; ++y)
      ok = EGifPutLine(gif, &pixels[size_t(y) * size_t(image.width)], image.width) == GIF_OK;
    if (!ok) code = gif->Error;
    int closeCode = 0;
    if (EGifCloseFile(gif, &closeCode) != GIF_OK && ok) {
      ok = false;
      code = closeCode;
    }
  }
  GifFreeMapObject(map);
  if (!ok) {
    const char* text = GifErrorString(code);
    *error = text != nullptr ? text : "giflib failed";
    return {};
  }
  return out;
}

Bytes EncodeIco(const std::vector<IconImage>& images) {
  Bytes out;
  Put16(out, 0);  // reserved
  Put16(out, 1);  // an icon
  Put16(out, uint32_t(images.size()));
  std::vector<Bytes> bodies;
  for (const IconImage& icon : images) {
    const uint32_t n = uint32_t(icon.size);
    const uint32_t maskStride = (n + 31) / 32 * 4;
    Bytes body;
    // BITMAPINFOHEADER: the height covers the colour rows and the mask.
    Put32(body, 40);
    Put32(body, n);
    Put32(body, 2 * n);
    Put16(body, 1);   // planes
    Put16(body, 32);  // bits per pixel
    Put32(body, 0);   // BI_RGB
    Put32(body, n * n * 4 + maskStride * n);
    Put32(body, 0);
    Put32(body, 0);
    Put32(body, 0);
    Put32(body, 0);
    for (uint32_t row = n; row-- > 0;) {
      for (uint32_t x = 0; x < n; ++x) {
        uint32_t argb = icon.argb[row * n + x];
        body.push_back(uint8_t(argb));
        body.push_back(uint8_t(argb >> 8));
        body.push_back(uint8_t(argb >> 16));
        body.push_back(uint8_t(argb >> 24));
      }
    }
    // AND mask: set where the icon is fully transparent.
    for (uint32_t row = n; row-- > 0;) {
      Bytes line(maskStride, 0);
      for (uint32_t x = 0; x < n; ++x)
        if ((icon.argb[row * n + x] >> 24) == 0) line[x / 8] |= uint8_t(0x80 >> (x % 8));
      body.insert(body.end(), line.begin(), line.end());
    }
    bodies.push_back(std::move(body));
  }
  uint32_t offset = 6 + 16 * uint32_t(images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    const int n = images[i].size;
    out.push_back(uint8_t(n >= 256 ? 0 : n));  // width
    out.push_back(uint8_t(n >= 256 ? 0 : n));  // height
    out.push_back(0);                          // colours in a palette: none
    out.push_back(0);                          // reserved
    Put16(out, 1);                             // planes
    Put16(out, 32);                            // bits per pixel
    Put32(out, uint32_t(bodies[i].size()));
    Put32(out, offset);
    offset += uint32_t(bodies[i].size());
  }
  for (const Bytes& body : bodies) out.insert(out.end(), body.begin(), body.end());
  return out;
}

bool WritePng(const std::string& path, const Image& image) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  bool ok = info != nullptr;
  std::vector<png_byte> row(size_t(image.width) * 3);
  if (ok && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        Rgb c = image.At(x, y);
        row[size_t(x) * 3] = png_byte(c >> 16);
        row[size_t(x) * 3 + 1] = png_byte(c >> 8);
        row[size_t(x) * 3 + 2] = png_byte(c);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
  } else {
    ok = false;
  }
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0 && ok;
}

}  // namespace artgen
