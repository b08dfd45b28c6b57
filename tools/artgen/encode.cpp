/*
 * Turns pictures and icon shapes into file contents: GIF through giflib, PNG through libpng, ICO
 * and SVG written out directly. Everything is built in memory, with the libraries' write callbacks
 * appending to a byte vector, and the disk is touched only by the WritePng overloads once encoding
 * has succeeded. RGB pictures and RGBA icons share one PNG routine that asks a callback for each
 * row, and the ICO encoder reuses it for its large entries. Failure comes back as an empty result
 * or false, and nothing is kept between calls.
 */
#include "encode.h"

#include <gif_lib.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <map>

namespace artgen {

namespace {

// giflib's write callback: UserData is the vector handed to EGifOpen. giflib compares the returned
// count with the one it asked for, so returning length reports a complete write.
int AppendOutput(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

// Low byte first, as ICO and DIB fields are stored; bits above the sixteenth are dropped.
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
    // emplace leaves an existing entry alone, so a repeated colour yields its first index. Pixels
    // A, B, A become 0, 1, 0.
    auto [it, added] = index.emplace(image.pixels[i], int(colours.size()));
    if (added) colours.push_back(image.pixels[i]);
    // The index is narrowed to a byte here; a picture with too many colours is turned away below
    // before these values are used.
    pixels[i] = GifPixelType(it->second);
  }
  if (colours.size() > 256) {
    *error = "more than 256 colours";
    return {};
  }
  // Colour tables hold a power of two entries, at least two. Five colours need 3 bits and so 8
  // entries; the 256 allowed above need 8 bits.
  int bits = 1;
  while ((1u << bits) < colours.size()) ++bits;
  ColorMapObject* map = GifMakeMapObject(1 << bits, nullptr);
  if (map == nullptr) {
    *error = "no memory for the colour map";
    return {};
  }
  for (int i = 0; i < map->ColorCount; ++i) {
    // Entries past the last real colour are padded with black.
    Rgb c = size_t(i) < colours.size() ? colours[size_t(i)] : 0;
    map->Colors[i] = {GifByteType(c >> 16), GifByteType(c >> 8), GifByteType(c)};
  }

  Bytes out;
  int code = 0;
  GifFileType* gif = EGifOpen(&out, AppendOutput, &code);
  bool ok = gif != nullptr;
  if (ok) {
    EGifSetGifVersion(gif, false);
    // The null local map makes the image use the global one given to the screen descriptor.
    ok = EGifPutScreenDesc(gif, image.width, image.height, bits, 0, map) == GIF_OK &&
         EGifPutImageDesc(gif, 0, 0, image.width, image.height, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < image.height; ++y)
      ok = EGifPutLine(gif, &pixels[size_t(y) * size_t(image.width)], image.width) == GIF_OK;
    // Read before closing, because EGifCloseFile frees gif.
    if (!ok) code = gif->Error;
    int closeCode = 0;
    // Closing also runs after a failed step, to release gif; the test of ok keeps the first error
    // from being replaced by a later one.
    if (EGifCloseFile(gif, &closeCode) != GIF_OK && ok) {
      ok = false;
      code = closeCode;
    }
  }
  // giflib keeps its own copy of the map, so this one is freed on success and failure alike.
  GifFreeMapObject(map);
  if (!ok) {
    const char* text = GifErrorString(code);
    *error = text != nullptr ? text : "giflib failed";
    return {};
  }
  return out;
}

namespace {

// Rows of 8-bit samples, `channels` a pixel, as one PNG file in memory.
template <typename RowFill>
bool EncodeRows(Bytes* out, int width, int height, int channels, RowFill fill) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  bool ok = info != nullptr;
  std::vector<png_byte> row(size_t(width) * size_t(channels));
  // With no error handler given, libpng reports an error by jumping back here with a nonzero
  // value, which leads to the else branch. The row buffer is built before this point, so the jump
  // does not skip its destructor.
  if (ok && setjmp(png_jmpbuf(png)) == 0) {
    png_set_write_fn(
        png, out,
        [](png_structp self, png_bytep data, size_t length) {
          auto* bytes = static_cast<Bytes*>(png_get_io_ptr(self));
          bytes->insert(bytes->end(), data, data + length);
        },
        [](png_structp) {});
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
                 channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
      fill(y, row.data());
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
  } else {
    ok = false;
  }
  // Reached on every path; libpng passes over pointers that are still null.
  png_destroy_write_struct(&png, &info);
  return ok;
}

bool EncodePng(const IconImage& icon, Bytes* out) {
  return EncodeRows(out, icon.size, icon.size, 4, [&](int y, png_byte* row) {
    for (int x = 0; x < icon.size; ++x) {
      uint32_t argb = icon.argb[size_t(y) * size_t(icon.size) + size_t(x)];
      // PNG wants R, G, B, A in that order, so alpha moves from the top of the word to the end:
      // 0x80FF0000 becomes FF 00 00 80.
      row[size_t(x) * 4] = png_byte(argb >> 16);
      row[size_t(x) * 4 + 1] = png_byte(argb >> 8);
      row[size_t(x) * 4 + 2] = png_byte(argb);
      row[size_t(x) * 4 + 3] = png_byte(argb >> 24);
    }
  });
}

bool WriteFile(const std::string& path, const Bytes& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose comes first so that the file is closed even after a short write. Its result counts too,
  // since buffered bytes may only reach the disk then.
  return std::fclose(file) == 0 && written;
}

// A coordinate as SVG wants it: no exponent, no trailing zeros.
std::string Number(double v) {
  char text[32];
  // The fixed four decimals guarantee a point, which stops the stripping of zeros: 100.0000
  // becomes "100." and then "100", not "1".
  std::snprintf(text, sizeof text, "%.4f", v);
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  // A tiny negative value rounds to "-0.0000", which is stripped to "-0".
  return s == "-0" ? "0" : s;
}

std::string Colour(Rgb c) {
  // Room for the hash, six digits and the terminator; the mask below keeps it to six digits.
  char text[8];
  std::snprintf(text, sizeof text, "#%06x", unsigned(c & 0xFFFFFF));
  return text;
}

}  // namespace

// The image bodies are built first, because each directory entry must state its body's length and
// offset.
Bytes EncodeIco(const std::vector<IconImage>& images) {
  Bytes out;
  Put16(out, 0);  // reserved
  Put16(out, 1);  // an icon
  Put16(out, uint32_t(images.size()));
  std::vector<Bytes> bodies;
  for (const IconImage& icon : images) {
    if (icon.size >= kPngIconSize) {
      Bytes png;
      if (!EncodePng(icon, &png)) return {};
      bodies.push_back(std::move(png));
      continue;
    }
    const uint32_t n = uint32_t(icon.size);
    // Mask rows are padded to whole 32-bit words: 16 pixels take 4 bytes, 48 pixels take 8.
    const uint32_t maskStride = (n + 31) / 32 * 4;
    Bytes body;
    // BITMAPINFOHEADER: the height covers the colour rows and the mask.
    Put32(body, 40);
    Put32(body, n);
    Put32(body, 2 * n);
    Put16(body, 1);   // planes
    Put16(body, 32);  // bits per pixel
    Put32(body, 0);   // BI_RGB
    // Colour bytes plus mask bytes; for 16 pixels, 1024 + 64 = 1088.
    Put32(body, n * n * 4 + maskStride * n);
    Put32(body, 0);
    Put32(body, 0);
    Put32(body, 0);
    Put32(body, 0);
    // Bottom row first. The test precedes the decrement, so the unsigned counter runs from n - 1
    // to 0 and stops.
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
      // The leftmost pixel is the highest bit of its byte: x = 10 sets 0x20 in byte 1.
      for (uint32_t x = 0; x < n; ++x)
        if ((icon.argb[row * n + x] >> 24) == 0) line[x / 8] |= uint8_t(0x80 >> (x % 8));
      body.insert(body.end(), line.begin(), line.end());
    }
    bodies.push_back(std::move(body));
  }
  // The first body follows the 6-byte header and one 16-byte entry per image; with three images it
  // starts at 54.
  uint32_t offset = 6 + 16 * uint32_t(images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    const int n = images[i].size;
    // The field is one byte, in which 0 stands for 256.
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
  // Must keep the order in which the offsets were added up.
  for (const Bytes& body : bodies) out.insert(out.end(), body.begin(), body.end());
  return out;
}


bool WritePng(const std::string& path, const Image& image) {
  Bytes bytes;
  return EncodeRows(&bytes, image.width, image.height, 3,
                    [&](int y, png_byte* row) {
                      for (int x = 0; x < image.width; ++x) {
                        Rgb c = image.At(x, y);
                        row[size_t(x) * 3] = png_byte(c >> 16);
                        row[size_t(x) * 3 + 1] = png_byte(c >> 8);
                        row[size_t(x) * 3 + 2] = png_byte(c);
                      }
                    }) &&
         WriteFile(path, bytes);
}

bool WritePng(const std::string& path, const IconImage& icon) {
  Bytes bytes;
  return EncodePng(icon, &bytes) && WriteFile(path, bytes);
}

// SVG paints in document order, so writing the shapes in list order keeps later ones on top, as in
// MakeIcon.
std::string EncodeSvg(const std::vector<IconShape>& shapes) {
  const std::string units = Number(kIconUnits);
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + units + "\" height=\"" + units +
         "\" viewBox=\"0 0 " + units + " " + units + "\">\n";
  for (const IconShape& shape : shapes) {
    const std::string fill = " fill=\"" + Colour(shape.colour) + "\"/>\n";
    if (shape.kind == IconShape::Kind::Box) {
      out += "  <rect x=\"" + Number(shape.x0) + "\" y=\"" + Number(shape.y0) + "\" width=\"" +
             Number(shape.x1 - shape.x0) + "\" height=\"" + Number(shape.y1 - shape.y0) + "\"";
      if (shape.corner > 0) out += " rx=\"" + Number(shape.corner) + "\"";
      out += fill;
      continue;
    }
    const double rx = (shape.x1 - shape.x0) / 2, ry = (shape.y1 - shape.y0) / 2;
    const double cx = shape.x0 + rx, cy = shape.y0 + ry;
    // A cut at or above the ellipse's top removes nothing, so the whole ellipse is written.
    if (shape.cutAbove <= shape.y0) {
      out += "  <ellipse cx=\"" + Number(cx) + "\" cy=\"" + Number(cy) + "\" rx=\"" + Number(rx) +
             "\" ry=\"" + Number(ry) + "\"" + fill;
      continue;
    }
    // The part under the chord at cutAbove: from its left end round the
    // bottom to its right end, the long way when the chord is above the
    // centre.
    const double v = (shape.cutAbove - cy) / ry;
    // Half the chord's length, from the ellipse equation. With centre (24, 10), radii 9.5 and 14.5
    // and a cut at 15, v is about 0.345 and half about 8.92, so the chord runs from 15.08 to
    // 32.92. The fmax keeps the root real when the cut lies below the ellipse.
    const double half = rx * std::sqrt(std::fmax(0.0, 1 - v * v));
    const char* large = shape.cutAbove < cy ? "1" : "0";
    // The 0 after the large-arc flag is the sweep: counterclockwise on screen, which from the left
    // end goes round the bottom. Z closes the shape along the chord.
    out += "  <path d=\"M" + Number(cx - half) + " " + Number(shape.cutAbove) + " A" + Number(rx) +
           " " + Number(ry) + " 0 " + large + " 0 " + Number(cx + half) + " " +
           Number(shape.cutAbove) + " Z\"" + fill;
  }
  out += "</svg>\n";
  return out;
}

}  // namespace artgen
