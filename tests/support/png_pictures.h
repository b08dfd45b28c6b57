// Pictures as PNG files, for frames pinned in the tree: 5-6-5 pixels are
// kept as 8-bit RGB with their bits repeated into the low ones, so that a
// file read back gives exactly the pixels written.
#ifndef TIPSOGRAPH_TESTS_SUPPORT_PNG_PICTURES_H
#define TIPSOGRAPH_TESTS_SUPPORT_PNG_PICTURES_H

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/pictures.h"

namespace testsupport {

inline bool SavePng(const std::string& path, const Picture& picture) {
  std::vector<uint8_t> rgb;
  rgb.reserve(picture.px.size() * 3);
  for (uint16_t p : picture.px) {
    const int r = p >> 11, g = (p >> 5) & 0x3F, b = p & 0x1F;
    rgb.push_back(uint8_t(r << 3 | r >> 2));
    rgb.push_back(uint8_t(g << 2 | g >> 4));
    rgb.push_back(uint8_t(b << 3 | b >> 2));
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(picture.w);
  image.height = png_uint_32(picture.h);
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

// The picture in 5-6-5; false with why when the file is not a picture.
inline bool LoadPng(const std::string& path, Picture* picture, std::string* why) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
    *why = image.message;
    return false;
  }
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
    *why = image.message;
    return false;
  }
  picture->w = int(image.width);
  picture->h = int(image.height);
  picture->px.resize(size_t(picture->w) * size_t(picture->h));
  for (size_t i = 0; i < picture->px.size(); ++i) {
    picture->px[i] = uint16_t((rgb[3 * i] >> 3) << 11 | (rgb[3 * i + 1] >> 2) << 5 |
                              rgb[3 * i + 2] >> 3);
  }
  return true;
}

// Where two pictures of one size differ: magenta there, the expected
// picture dimmed to a quarter elsewhere.
inline Picture DifferenceOf(const Picture& got, const Picture& want) {
  Picture difference = want;
  for (size_t i = 0; i < want.px.size(); ++i) {
    const uint16_t w = want.px[i];
    difference.px[i] = got.px[i] != w ? uint16_t(0xF81F)
                                      : uint16_t(((w >> 13) << 11) | (((w >> 7) & 0xF) << 5) |
                                                 ((w >> 2) & 0x7));
  }
  return difference;
}

}  // namespace testsupport

#endif
