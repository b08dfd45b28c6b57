// Stand-in artwork for a tree whose real images are not there yet: images
// of the right sizes and kinds, so that the resource table can be built and
// the program run. Nothing here tries to look like the real artwork.
//
//   placeholder background|sprites|font|icon output
#include <gif_lib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Palette indices.
enum : uint8_t { kBlack, kWhite, kGrey, kDarkGrey, kOrange, kMagenta, kRed, kBlue };

const GifColorType kPalette[8] = {
    {0, 0, 0},     {255, 255, 255}, {160, 160, 160}, {96, 96, 96},
    {255, 140, 0}, {255, 0, 255},   {220, 0, 0},     {0, 64, 200},
};

struct Image {
  int width;
  int height;
  std::vector<uint8_t> pixels;
  Image(int w, int h, uint8_t fill) : width(w), height(h), pixels(size_t(w) * h, fill) {}
  void Fill(int left, int top, int right, int bottom, uint8_t colour) {
    for (int y = top; y < bottom && y < height; ++y) {
      for (int x = left; x < right && x < width; ++x) pixels[size_t(y) * width + x] = colour;
    }
  }
};

bool WriteGif(const Image& image, const char* path) {
  int error = 0;
  GifFileType* gif = EGifOpenFileName(path, false, &error);
  if (gif == nullptr) return false;
  ColorMapObject* map = GifMakeMapObject(8, kPalette);
  bool ok = map != nullptr &&
            EGifPutScreenDesc(gif, image.width, image.height, 8, 0, map) == GIF_OK &&
            EGifPutImageDesc(gif, 0, 0, image.width, image.height, false, nullptr) == GIF_OK;
  for (int y = 0; ok && y < image.height; ++y) {
    auto* row = const_cast<GifPixelType*>(&image.pixels[size_t(y) * image.width]);
    ok = EGifPutLine(gif, row, image.width) == GIF_OK;
  }
  GifFreeMapObject(map);
  return EGifCloseFile(gif, &error) == GIF_OK && ok;
}

// The screen's fixed parts where the program expects them: the chart frame,
// the grey editor panel with its darker meal square, the orange add arrow.
Image Background() {
  Image image(240, 320, kBlack);
  image.Fill(19, 23, 221, 24, kWhite);
  image.Fill(19, 225, 221, 226, kWhite);
  image.Fill(19, 23, 20, 226, kWhite);
  image.Fill(220, 23, 221, 226, kWhite);
  image.Fill(161, 237, 240, 320, kGrey);
  image.Fill(206, 239, 238, 271, kDarkGrey);
  image.Fill(164, 301, 180, 317, kOrange);
  image.Fill(162, 0, 216, 24, kDarkGrey);
  image.Fill(216, 0, 240, 24, kRed);
  return image;
}

// Coloured blocks on the colour key.
Image Sprites() {
  Image image(100, 43, kMagenta);
  const uint8_t colours[] = {kRed, kWhite, kOrange, kBlue, kGrey};
  for (int i = 0; i < 5; ++i) image.Fill(i * 20 + 2, 2, i * 20 + 18, 18, colours[i]);
  image.Fill(2, 22, 40, 41, kBlue);
  return image;
}

// 96 cells for the codes 32 to 127, each marked in the top row by a run of
// white one pixel shorter than the cell; every glyph but the space is a bar.
Image Font() {
  Image image(1215, 15, kMagenta);
  int x = 0;
  for (int cell = 0; cell < 96; ++cell) {
    int width = 1215 * (cell + 1) / 96 - 1215 * cell / 96;
    image.Fill(x, 0, x + width - 1, 1, kWhite);
    if (cell != 0) image.Fill(x + 2, 4, x + width - 3, 15, kWhite);
    x += width;
  }
  return image;
}

void Put16(std::string& out, uint32_t v) {
  out += char(v & 0xFF);
  out += char((v >> 8) & 0xFF);
}
void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// An .ico with 16, 32 and 48 pixel entries, each a 32-bit DIB with its mask:
// an orange disc on transparency.
std::string Icon() {
  const int sides[] = {16, 32, 48};
  std::string directory;
  std::string images;
  Put16(directory, 0);
  Put16(directory, 1);
  Put16(directory, 3);
  uint32_t offset = 6 + 16 * 3;
  for (int side : sides) {
    std::string dib;
    Put32(dib, 40);
    Put32(dib, uint32_t(side));
    Put32(dib, uint32_t(side * 2));
    Put16(dib, 1);
    Put16(dib, 32);
    for (int i = 0; i < 6; ++i) Put32(dib, 0);
    std::string mask;
    const int stride = (side + 31) / 32 * 4;
    for (int y = side - 1; y >= 0; --y) {
      std::string maskRow(size_t(stride), '\0');
      for (int x = 0; x < side; ++x) {
        int dx = 2 * x + 1 - side;
        int dy = 2 * y + 1 - side;
        bool inside = dx * dx + dy * dy <= side * side;
        dib += inside ? std::string("\x00\x8c\xff\xff", 4) : std::string(4, '\0');
        if (!inside) maskRow[size_t(x / 8)] = char(maskRow[size_t(x / 8)] | (0x80 >> (x % 8)));
      }
      mask += maskRow;
    }
    dib += mask;
    directory += char(side);
    directory += char(side);
    directory += '\0';
    directory += '\0';
    Put16(directory, 1);
    Put16(directory, 32);
    Put32(directory, uint32_t(dib.size()));
    Put32(directory, offset);
    offset += uint32_t(dib.size());
    images += dib;
  }
  return directory + images;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: placeholder background|sprites|font|icon output\n");
    return 2;
  }
  const std::string kind = argv[1];
  bool ok = false;
  if (kind == "background") {
    ok = WriteGif(Background(), argv[2]);
  } else if (kind == "sprites") {
    ok = WriteGif(Sprites(), argv[2]);
  } else if (kind == "font") {
    ok = WriteGif(Font(), argv[2]);
  } else if (kind == "icon") {
    std::ofstream out(argv[2], std::ios::binary);
    out << Icon();
    ok = static_cast<bool>(out.flush());
  } else {
    std::fprintf(stderr, "placeholder: unknown kind '%s'\n", argv[1]);
    return 2;
  }
  if (!ok) {
    std::fprintf(stderr, "placeholder: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
