// An RGB canvas and the few shapes the artwork is made of. Shapes are
// tested at pixel centres, so a shape given in continuous coordinates
// (pixel x covers x to x + 1) comes out symmetric and clean without
// anti-aliasing.
#ifndef TIPSOGRAPH_TOOLS_ARTGEN_IMAGE_H
#define TIPSOGRAPH_TOOLS_ARTGEN_IMAGE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace artgen {

using Rgb = uint32_t;  // 0xRRGGBB

struct Image {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;

  Image() = default;
  Image(int w, int h, Rgb fill) : width(w), height(h), pixels(size_t(w) * size_t(h), fill) {}

  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  Rgb At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  void Set(int x, int y, Rgb c) {
    if (Inside(x, y)) pixels[size_t(y) * size_t(width) + size_t(x)] = c;
  }

  // Columns x0..x1-1, rows y0..y1-1.
  void Fill(int x0, int y0, int x1, int y1, Rgb c) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) Set(x, y, c);
  }
  void HLine(int x0, int x1, int y, Rgb c) { Fill(x0, y, x1 + 1, y + 1, c); }
  void VLine(int x, int y0, int y1, Rgb c) { Fill(x, y0, x + 1, y1 + 1, c); }

  // Every pixel of the box whose centre passes the test.
  template <typename Test>
  void Paint(int x0, int y0, int x1, int y1, Rgb c, Test inside) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (inside(x + 0.5, y + 0.5)) Set(x, y, c);
  }

  // A disc centred on (cx, cy), in continuous coordinates.
  void Disc(double cx, double cy, double r, Rgb c) {
    Paint(int(cx - r) - 1, int(cy - r) - 1, int(cx + r) + 2, int(cy + r) + 2, c,
          [&](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; });
  }
  // A ring between the radii r - thickness and r.
  void Ring(double cx, double cy, double r, double thickness, Rgb c) {
    const double inner = r - thickness;
    Paint(int(cx - r) - 1, int(cy - r) - 1, int(cx + r) + 2, int(cy + r) + 2, c,
          [&](double x, double y) {
            double d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            return d <= r * r && d > inner * inner;
          });
  }
  // A stroke of the given width along the segment.
  void Stroke(double ax, double ay, double bx, double by, double w, Rgb c) {
    int x0 = int(std::min(ax, bx) - w) - 1, x1 = int(std::max(ax, bx) + w) + 2;
    int y0 = int(std::min(ay, by) - w) - 1, y1 = int(std::max(ay, by) + w) + 2;
    Paint(x0, y0, x1, y1, c, [&](double x, double y) {
      double dx = bx - ax, dy = by - ay;
      double t = ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy);
      t = std::clamp(t, 0.0, 1.0);
      double ex = ax + t * dx - x, ey = ay + t * dy - y;
      return ex * ex + ey * ey <= (w / 2) * (w / 2);
    });
  }
  // A convex polygon, its corners in order (either direction).
  void Polygon(std::initializer_list<std::pair<double, double>> corners, Rgb c) {
    std::vector<std::pair<double, double>> p(corners);
    double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
    for (auto& [x, y] : p) {
      minX = std::min(minX, x), maxX = std::max(maxX, x);
      minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
    Paint(int(minX) - 1, int(minY) - 1, int(maxX) + 2, int(maxY) + 2, c, [&](double x, double y) {
      int sign = 0;
      for (size_t i = 0; i < p.size(); ++i) {
        auto [ax, ay] = p[i];
        auto [bx, by] = p[(i + 1) % p.size()];
        double cross = (bx - ax) * (y - ay) - (by - ay) * (x - ax);
        if (cross == 0) continue;
        int s = cross > 0 ? 1 : -1;
        if (sign == 0) sign = s;
        if (s != sign) return false;
      }
      return true;
    });
  }
  // A rectangle with rounded corners: columns x0..x1-1, rows y0..y1-1.
  void RoundRect(int x0, int y0, int x1, int y1, double r, Rgb c) {
    Paint(x0, y0, x1, y1, c, [&](double x, double y) {
      double cx = std::clamp(x, x0 + r, x1 - r), cy = std::clamp(y, y0 + r, y1 - r);
      return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
    });
  }

  // A small picture: each character of the rows picks a colour from the
  // key ('.' or ' ' leaves the pixel alone).
  void Picture(int x, int y, std::initializer_list<const char*> rows, const std::string& key,
               std::initializer_list<Rgb> colours) {
    std::vector<Rgb> palette(colours);
    int row = 0;
    for (const char* line : rows) {
      for (int col = 0; line[col] != 0; ++col) {
        size_t index = key.find(line[col]);
        if (index != std::string::npos && index < palette.size())
          Set(x + col, y + row, palette[index]);
      }
      ++row;
    }
  }

  // Copies a w x h block of another image to (x, y).
  void Copy(const Image& from, int fx, int fy, int w, int h, int x, int y) {
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i)
        if (from.Inside(fx + i, fy + j)) Set(x + i, y + j, from.At(fx + i, fy + j));
  }
  // Replaces one colour by another inside a box.
  void Recolour(int x0, int y0, int x1, int y1, Rgb from, Rgb to) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (Inside(x, y) && At(x, y) == from) Set(x, y, to);
  }
};

// 8 bits a channel to the display's RGB 5-6-5.
inline uint16_t To565(Rgb c) {
  return uint16_t(((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 3) & 0x001F));
}

}  // namespace artgen

#endif
