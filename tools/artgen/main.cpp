// artgen DIR [--preview FILE.png]
// artgen --icons DIR
// artgen --web-icons DIR
// artgen --windows-icon FILE
//
// Writes background.gif, sprites.gif, font.gif and Tipsograph.ico into DIR.
// The pictures are checked against what the program relies on before
// anything is written. --preview also writes a sample screen composed from
// them the way the program draws it, to judge the whole at a glance.
//
// --icons writes the desktop's icons instead, the window icon at each of
// the desktop's sizes (tipsograph-16.png ... tipsograph-256.png) and its
// vector form (tipsograph.svg); the build makes these, nothing commits
// them.
//
// --web-icons writes the web app's icons: the same icon at the sizes a
// phone asks for (tipsograph-192.png, tipsograph-512.png) and its maskable
// form, opaque to the edges (tipsograph-maskable-180.png, -192, -512).
//
// --windows-icon writes the Windows program's icon, FILE: the window icon
// at each of the desktop's sizes in one .ico, for Explorer's largest views
// as for the title bar.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "artwork.h"
#include "encode.h"
#include "font.h"
#include "image.h"

namespace artgen {
namespace {

constexpr uint16_t kKey565 = 0xF81F;  // magenta, the colour key

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "artgen: %s\n", what.c_str());
  std::exit(1);
}

// Blits copy these images whole: none may hold the key colour, and the
// chart's inside must be left to the frame.
void Check(const Image& background, const Image& sprites) {
  for (const Image* image : {&background, &sprites})
    for (Rgb c : image->pixels)
      if (To565(c) == kKey565) Fail("an image holds the colour key");
  for (int y = 24; y <= 224; ++y)
    for (int x = 20; x <= 219; ++x)
      if (background.At(x, y) != 0) Fail("the chart area is not plain black");
  for (int y = 237; y < 320; ++y)
    for (int x = 0; x < 161; ++x)
      if (background.At(x, y) != 0) Fail("the list area is not plain black");
}

void Write(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  out.close();
  if (!out) Fail("cannot write " + path);
}

Bytes Gif(const Image& image, const char* name) {
  std::string error;
  Bytes bytes = EncodeGif(image, &error);
  if (bytes.empty()) Fail(std::string(name) + ": " + error);
  return bytes;
}

template <size_t N>
Bytes Ico(const int (&sizes)[N]) {
  std::vector<IconImage> images;
  for (int size : sizes) images.push_back(MakeIcon(size));
  Bytes bytes = EncodeIco(images);
  if (bytes.empty()) Fail("cannot encode the icon");
  return bytes;
}

// A sample screen: a few drinks, a curve over the limit, the editor.
Image Preview(const Image& background, const Image& sprites) {
  Image screen = background;
  screen.Copy(sprites, 37, 1, 30, 23, 0, 0);
  // Band, grid and a curve, roughly as a frame draws them.
  screen.Fill(20, 24, 220, 120, 0xFF0000);
  for (int k = 0; k <= 4; ++k)
    for (int x = 20; x < 220; ++x) screen.Set(x, 224 - k * 48, 0x808080);
  for (int i = 0; i <= 8; ++i)
    for (int y = 24; y < 224; y += 2) screen.Set(20 + 24 * i, y, 0x808080);
  int prev = 224;
  for (int k = 0; k < 100; ++k) {
    int h = k < 20 ? k * 9 : std::max(0, 180 - (k - 20) * 9 / 4);
    int yk = 224 - h;
    Rgb c = yk < 120 ? 0x000000 : 0xFFFFFF;
    screen.Set(20 + 2 * k, yk, c);
    if (k > 0) {
      int lo = std::min(prev, yk), hi = std::max(prev, yk);
      if (hi - lo <= 1) {
        screen.Set(19 + 2 * k, prev, c);
      } else {
        for (int y = lo + 1; y < hi; ++y) screen.Set(19 + 2 * k, y, c);
      }
    }
    prev = yk;
  }
  const char* concentrations[] = {"0.0", "0.1", "0.2", "0.3", "0.4"};
  for (int k = 0; k <= 4; ++k) DrawText(screen, 0, 214 - k * 48, concentrations[k], 0xFFFFFF);
  const char* hours[] = {"20:00", "21:00", "22:00", "23:00", "24:00",
                         "1:00",  "2:00",  "3:00",  "4:00"};
  for (int i = 0; i <= 8; ++i) {
    int w = TextWidth(hours[i]);
    DrawText(screen, 20 + 24 * i - w / 2, 224, hours[i], 0xFFFFFF);
  }
  const char* rows[] = {"20:00: 20 g", "20:45: 12 g", "21:30: 9 g",  "22:15: 20 g", "23:00: 10 g",
                        "23:45: 8 g",  "24:10: 15 g", "9:05: 100 g", "1:15: 7 g"};
  for (int i = 0; i < 9; ++i) {
    int x = 1 + 80 * (i / 8), y = 240 + 9 * (i % 8);
    DrawText(screen, x + 25, y, rows[i], 0xFFFFFF);
    screen.Copy(sprites, 1, 1, 8, 8, x, y + 4);
    screen.Copy(sprites, 10, 1, 8, 8, x + 8, y + 4);
    if (i % 3 != 1) screen.Copy(sprites, 19, 1, 8, 8, x + 16, y + 4);
  }
  DrawText(screen, 180, 245, "23:45", 0xFFFFFF);
  DrawText(screen, 180, 267, "10 g.", 0xFFFFFF);
  screen.Copy(sprites, 1, 10, 32, 32, 205, 240);
  DrawText(screen, 73, 6, "70 kg", 0xFFFFFF);
  // The footer's caption box, about as wide as the kit's text makes it.
  screen.HLine(0, 130, 310, 0x000000);
  screen.VLine(130, 310, 319, 0x000000);
  for (int y = 311; y < 320; ++y)
    for (int x = 0; x < 130; ++x) {
      Rgb b = screen.At(x, y), f = 0x5A3CAA;
      Rgb mix = ((((b >> 16) & 0xFF) + ((f >> 16) & 0xFF)) / 2 << 16) |
                ((((b >> 8) & 0xFF) + ((f >> 8) & 0xFF)) / 2 << 8) |
                (((b & 0xFF) + (f & 0xFF)) / 2);
      screen.Set(x, y, mix);
    }
  return screen;
}

}  // namespace
}  // namespace artgen

int main(int argc, char** argv) {
  using namespace artgen;
  std::string dir, preview;
  bool icons = false, webIcons = false, windowsIcon = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--preview") == 0 && i + 1 < argc) {
      preview = argv[++i];
    } else if (std::strcmp(argv[i], "--icons") == 0) {
      icons = true;
    } else if (std::strcmp(argv[i], "--web-icons") == 0) {
      webIcons = true;
    } else if (std::strcmp(argv[i], "--windows-icon") == 0) {
      windowsIcon = true;
    } else if (dir.empty() && argv[i][0] != '-') {
      dir = argv[i];
    } else {
      dir.clear();
      break;
    }
  }
  if (dir.empty() || int(icons) + int(webIcons) + int(windowsIcon) > 1 ||
      ((icons || webIcons || windowsIcon) && !preview.empty())) {
    std::fprintf(stderr,
                 "usage: artgen DIR [--preview FILE.png]\n       artgen --icons DIR\n"
                 "       artgen --web-icons DIR\n       artgen --windows-icon FILE\n");
    return 2;
  }

  if (windowsIcon) {
    Write(dir, Ico(kDesktopIconSizes));
    return 0;
  }

  if (webIcons) {
    auto write = [&](const std::string& name, const IconImage& icon) {
      if (!WritePng(dir + "/" + name, icon)) Fail("cannot write " + dir + "/" + name);
    };
    for (int size : kWebIconSizes) {
      write("tipsograph-" + std::to_string(size) + ".png", MakeIcon(size));
      write("tipsograph-maskable-" + std::to_string(size) + ".png",
            MakeIcon(size, MaskableIconShapes()));
    }
    write("tipsograph-maskable-" + std::to_string(kTouchIconSize) + ".png",
          MakeIcon(kTouchIconSize, MaskableIconShapes()));
    return 0;
  }

  if (icons) {
    for (int size : kDesktopIconSizes) {
      std::string path = dir + "/tipsograph-" + std::to_string(size) + ".png";
      if (!WritePng(path, MakeIcon(size))) Fail("cannot write " + path);
    }
    const std::string svg = EncodeSvg(IconShapes());
    Write(dir + "/tipsograph.svg", Bytes(svg.begin(), svg.end()));
    return 0;
  }

  const Image background = MakeBackground();
  const Image sprites = MakeSprites(background);
  const Image font = MakeFontStrip();
  Check(background, sprites);

  Write(dir + "/background.gif", Gif(background, "background"));
  Write(dir + "/sprites.gif", Gif(sprites, "sprites"));
  Write(dir + "/font.gif", Gif(font, "font"));
  Write(dir + "/Tipsograph.ico", Ico(kWindowIconSizes));

  if (!preview.empty() && !WritePng(preview, Preview(background, sprites)))
    Fail("cannot write " + preview);
  return 0;
}
