#include "artwork.h"

#include <cmath>

#include "font.h"

namespace artgen {

namespace {

// One palette for the whole screen.
constexpr Rgb kBlack = 0x000000;
constexpr Rgb kWhite = 0xFFFFFF;
constexpr Rgb kBar = 0x161C24;       // the top bar
constexpr Rgb kFigure = 0x7A828C;    // a figure not selected
constexpr Rgb kFigureOn = 0x3CCB5A;  // the selected figure
constexpr Rgb kArrow = 0xD6DDE4;     // up and down arrows
constexpr Rgb kMetal = 0x9AA3AD;     // the weight
constexpr Rgb kMetalLight = 0xCDD4DB;
constexpr Rgb kMetalDark = 0x5E6670;
constexpr Rgb kButton = 0x2D5F8F;  // the reset button
constexpr Rgb kButtonLight = 0x4F86BC;
constexpr Rgb kButtonDark = 0x1B3B5C;
constexpr Rgb kClose = 0xC43A2E;  // the close button
constexpr Rgb kCloseLight = 0xE0675A;
constexpr Rgb kPanel = 0x50565E;  // the editor panel
constexpr Rgb kPanelLight = 0x6E757E;
constexpr Rgb kPanelDark = 0x3A3F46;
constexpr Rgb kWell = 0x30343A;       // the meal toggle
constexpr Rgb kWellShade = 0x444950;  // the plate when the toggle is off
constexpr Rgb kPlate = 0xF4F4F2;
constexpr Rgb kPlateRim = 0xBFC5CC;
constexpr Rgb kCutlery = 0xD8DEE4;
constexpr Rgb kOrange = 0xFF8C1E;  // the add arrow
constexpr Rgb kOrangeLight = 0xFFB060;
constexpr Rgb kWine = 0xB81F3C;
constexpr Rgb kWineLight = 0xD8485E;
constexpr Rgb kGlass = 0xDCE4EC;
constexpr Rgb kClockFace = 0xF0F2F4;
constexpr Rgb kClockRim = 0xAEB6BF;
constexpr Rgb kHands = 0x23272C;
constexpr Rgb kDeleteRed = 0xD8362C;
constexpr Rgb kPencil = 0xF2C230;
constexpr Rgb kPencilWood = 0xE8C89A;
constexpr Rgb kPencilLead = 0x3A3A3A;
constexpr Rgb kEraser = 0xE8808E;

// Where the two figures stand; each picture is 11x20.
constexpr int kManX = 2, kWomanX = 17, kFigureY = 1;
// The meal toggle's plate, over the toggle's darker square.
constexpr int kPlateX = 205, kPlateY = 240;

// Solid triangles 11 wide and 6 high, pointing up or down, with their box's
// top-left corner at (x, y).
void UpArrow(Image& img, int x, int y, Rgb c) {
  for (int i = 0; i < 6; ++i) img.HLine(x + 5 - i, x + 5 + i, y + i, c);
}
void DownArrow(Image& img, int x, int y, Rgb c) {
  for (int i = 0; i < 6; ++i) img.HLine(x + i, x + 10 - i, y + i, c);
}

void Man(Image& img, int x, int y, Rgb c) {
  img.Picture(x, y, {"....###....", "...#####...", "...#####...", "...#####...", "....###....",
                     "...........", "..#######..", ".#########.", ".#########.", ".##.###.##.",
                     ".##.###.##.", ".##.###.##.", ".##.###.##.", "....###....", "...##.##...",
                     "...##.##...", "...##.##...", "...##.##...", "...##.##...", "...##.##..."},
              "#", {c});
}

void Woman(Image& img, int x, int y, Rgb c) {
  img.Picture(x, y, {"....###....", "...#####...", "...#####...", "...#####...", "....###....",
                     "...........", "...#####...", "..#######..", ".##.###.##.", ".##.###.##.",
                     ".##.###.##.", ".#.#####.#.", "...#####...", "..#######..", ".#########.",
                     ".#########.", "....#.#....", "....#.#....", "....#.#....", "...##.##..."},
              "#", {c});
}

// A kilogram weight with its handle, for the body weight.
void Weight(Image& img) {
  img.Ring(62, 7.5, 3.6, 1.6, kMetal);
  img.Polygon({{57.5, 10}, {66.5, 10}, {69, 19}, {55, 19}}, kMetal);
  img.Polygon({{58.5, 11}, {60, 11}, {58.5, 18}, {57, 18}}, kMetalLight);
  img.HLine(55, 68, 18, kMetalDark);
}

void ResetButton(Image& img) {
  img.RoundRect(163, 1, 215, 21, 3.5, kButtonDark);
  img.RoundRect(163, 1, 215, 20, 3.5, kButtonLight);
  img.RoundRect(164, 2, 214, 20, 2.5, kButton);
  const std::string label = "RESET";
  int w = TextWidth(label) - 1;
  // Capitals stand on glyph rows 2 to 8; centre them on the button.
  DrawText(img, 163 + (52 - w) / 2, 4, label, kWhite);
}

void CloseButton(Image& img) {
  img.Disc(228, 11, 10, kClose);
  img.Ring(228, 11, 10, 1.2, kCloseLight);
  img.Stroke(224, 7, 232, 15, 2.2, kWhite);
  img.Stroke(232, 7, 224, 15, 2.2, kWhite);
}

void Clock(Image& img) {
  img.Disc(169.5, 248.5, 6.5, kClockRim);
  img.Disc(169.5, 248.5, 5.3, kClockFace);
  img.VLine(169, 244, 248, kHands);
  img.HLine(169, 172, 248, kHands);
}

void WineGlass(Image& img) {
  img.Picture(164, 262,
              {".#........#.", ".#h.......#.", ".#h.......#.", ".#wwwwwwww#.", ".#wWwwwwww#.",
               "..#wwwwww#..", "...#wwww#...", "....####....", ".....##.....", ".....##.....",
               ".....##.....", ".....##.....", ".....##.....", "...######...", "..########.."},
              "#hwW", {kGlass, kPanelLight, kWine, kWineLight});
}

// Fork, plate, knife and spoon around a plate centred on (221, 255.5).
void TableSetting(Image& img, Rgb plate, Rgb rim, Rgb cutlery) {
  // Fork: three tines, a bridge, the handle.
  for (int x : {207, 209, 211}) img.VLine(x, 244, 249, cutlery);
  img.HLine(207, 211, 250, cutlery);
  img.HLine(208, 210, 251, cutlery);
  img.VLine(209, 252, 266, cutlery);
  // Plate with its rim.
  img.Disc(221, 255.5, 8, plate);
  img.Ring(221, 255.5, 5.6, 1, rim);
  // Knife: a blade rounded at the top, then the handle.
  img.VLine(231, 245, 266, cutlery);
  img.VLine(232, 244, 253, cutlery);
  // Spoon: an oval bowl and the handle.
  img.Picture(234, 244, {".#.", "###", "###", "###", ".#."}, "#", {cutlery});
  img.VLine(235, 249, 266, cutlery);
}

void AddArrow(Image& img) {
  img.Polygon({{163.6, 309}, {172.2, 301}, {172.2, 317}}, kOrange);
  img.Fill(172, 305, 180, 313, kOrange);
  img.HLine(172, 179, 305, kOrangeLight);
}

}  // namespace

Image MakeBackground() {
  Image img(240, 320, kBlack);

  // Top bar: the person on the left, the session's buttons on the right.
  img.Fill(0, 0, 240, 23, kBar);
  Man(img, kManX, kFigureY, kFigure);
  Woman(img, kWomanX, kFigureY, kFigure);
  Weight(img);
  UpArrow(img, 103, 3, kArrow);
  DownArrow(img, 103, 14, kArrow);
  ResetButton(img);
  CloseButton(img);

  // The chart's frame; inside it stays black for the band, grid and curve.
  img.HLine(19, 220, 23, kWhite);
  img.HLine(19, 220, 225, kWhite);
  img.VLine(19, 23, 225, kWhite);
  img.VLine(220, 23, 225, kWhite);

  // The editor: the time line, the grams line, the meal toggle and the add
  // arrow. The values are written under the arrows.
  img.Fill(161, 237, 240, 320, kPanel);
  img.HLine(161, 239, 237, kPanelLight);
  img.VLine(161, 237, 319, kPanelLight);
  Clock(img);
  UpArrow(img, 178, 241, kArrow);
  DownArrow(img, 190, 241, kArrow);
  img.HLine(163, 203, 259, kPanelDark);
  img.HLine(163, 203, 260, kPanelLight);
  WineGlass(img);
  UpArrow(img, 178, 262, kArrow);
  DownArrow(img, 190, 262, kArrow);
  img.RoundRect(206, 239, 238, 271, 3, kWell);
  TableSetting(img, kWellShade, kWell, kWellShade);
  AddArrow(img);
  return img;
}

Image MakeSprites(const Image& background) {
  Image img(100, 43, kBlack);

  // The list row's icons, drawn on the black list area.
  img.Disc(5, 5, 4, kDeleteRed);
  for (int i = 0; i < 4; ++i) {
    img.Set(3 + i, 3 + i, kWhite);
    img.Set(6 - i, 3 + i, kWhite);
  }
  img.Picture(10, 1,
              {"......ee", ".....yee", "....yyy.", "...yyy..", "..yyy...", ".wyy....", ".ww.....",
               "l......."},
              "eywl", {kEraser, kPencil, kPencilWood, kPencilLead});
  img.Picture(19, 1,
              {".#.#.#..", ".#.#.#..", ".#.#.#..", ".#####..", "..###...", "...#....", "...#....",
               "...#...."},
              "#", {kWhite});

  // The plate over the meal toggle: the toggle as the background shows it,
  // with the setting lit.
  Image lit = background;
  TableSetting(lit, kPlate, kPlateRim, kCutlery);
  img.Copy(lit, kPlateX, kPlateY, 32, 32, 1, 10);

  // The figures as the background shows them, one of them in green.
  Image man = background;
  man.Recolour(0, 0, 15, 23, kFigure, kFigureOn);
  img.Copy(man, 0, 0, 30, 23, 37, 1);
  Image woman = background;
  woman.Recolour(15, 0, 30, 23, kFigure, kFigureOn);
  img.Copy(woman, 0, 0, 30, 23, 68, 1);
  return img;
}

// The icon on its 48-unit square, back to front: a rounded tile, the
// glass's bowl with its rim cut flat, the darker inside, the wine, the stem
// and the foot.
const std::vector<IconShape>& IconShapes() {
  using Kind = IconShape::Kind;
  static const std::vector<IconShape> kShapes = {
      {Kind::Box, 0x1F4E79, 1, 1, 47, 47, 9, 0},
      {Kind::Ellipse, kGlass, 24 - 12.5, 10 - 17.5, 24 + 12.5, 10 + 17.5, 0, 8},
      {Kind::Ellipse, 0x3C6A98, 24 - 9.5, 10 - 14.5, 24 + 9.5, 10 + 14.5, 0, 8},
      {Kind::Ellipse, kWine, 24 - 9.5, 10 - 14.5, 24 + 9.5, 10 + 14.5, 0, 15},
      {Kind::Box, kGlass, 22, 26, 26, 39, 0, 0},
      {Kind::Ellipse, kGlass, 24 - 10, 39.5 - 3, 24 + 10, 39.5 + 3, 0, 0},
  };
  return kShapes;
}

const std::vector<IconShape>& MaskableIconShapes() {
  // The glass shrunk about the square's middle by this much: its farthest
  // corner then lies well within the kept circle.
  constexpr double kShrink = 0.8;
  constexpr double kMiddle = kIconUnits / 2;
  static const std::vector<IconShape> kShapes = [] {
    std::vector<IconShape> shapes = IconShapes();
    shapes[0].x0 = shapes[0].y0 = 0;
    shapes[0].x1 = shapes[0].y1 = kIconUnits;
    shapes[0].corner = 0;
    auto shrink = [](double v) { return kMiddle + (v - kMiddle) * kShrink; };
    for (size_t i = 1; i < shapes.size(); ++i) {
      IconShape& s = shapes[i];
      s.x0 = shrink(s.x0);
      s.y0 = shrink(s.y0);
      s.x1 = shrink(s.x1);
      s.y1 = shrink(s.y1);
      s.corner *= kShrink;
      if (s.cutAbove != 0) s.cutAbove = shrink(s.cutAbove);
    }
    return shapes;
  }();
  return kShapes;
}

bool Inside(const IconShape& shape, double x, double y) {
  if (shape.kind == IconShape::Kind::Box) {
    const double r = shape.corner;
    double cx = std::fmax(shape.x0 + r, std::fmin(shape.x1 - r, x));
    double cy = std::fmax(shape.y0 + r, std::fmin(shape.y1 - r, y));
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
  }
  const double rx = (shape.x1 - shape.x0) / 2, ry = (shape.y1 - shape.y0) / 2;
  double u = (x - (shape.x0 + rx)) / rx, v = (y - (shape.y0 + ry)) / ry;
  return y >= shape.cutAbove && u * u + v * v <= 1;
}

IconImage MakeIcon(int size) { return MakeIcon(size, IconShapes()); }

IconImage MakeIcon(int size, const std::vector<IconShape>& shapes) {
  // Sampled 4x4 per pixel.
  IconImage icon;
  icon.size = size;
  icon.argb.resize(size_t(size) * size_t(size));
  const int n = 4;
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      double r = 0, g = 0, b = 0;
      int covered = 0;
      for (int sy = 0; sy < n; ++sy) {
        for (int sx = 0; sx < n; ++sx) {
          double x = (px + (sx + 0.5) / n) * kIconUnits / size;
          double y = (py + (sy + 0.5) / n) * kIconUnits / size;
          const IconShape* top = nullptr;
          for (const IconShape& shape : shapes)
            if (Inside(shape, x, y)) top = &shape;
          if (top == nullptr) continue;
          ++covered;
          r += (top->colour >> 16) & 0xFF;
          g += (top->colour >> 8) & 0xFF;
          b += top->colour & 0xFF;
        }
      }
      uint32_t argb = 0;
      if (covered > 0) {
        uint32_t a = uint32_t(std::lround(255.0 * covered / (n * n)));
        argb = (a << 24) | (uint32_t(std::lround(r / covered)) << 16) |
               (uint32_t(std::lround(g / covered)) << 8) | uint32_t(std::lround(b / covered));
      }
      icon.argb[size_t(py) * size_t(size) + size_t(px)] = argb;
    }
  }
  return icon;
}

}  // namespace artgen
