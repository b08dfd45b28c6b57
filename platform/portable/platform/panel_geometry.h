// The panel's size and where it lies in a desktop window, shared by the
// SDL host on Linux and the Windows form's window and GDI output. Header
// only and free of system calls (getenv aside), so that the Linux
// stand-in and the Windows header set can both include it.
#ifndef TIPSOGRAPH_PLATFORM_PANEL_GEOMETRY_H
#define TIPSOGRAPH_PLATFORM_PANEL_GEOMETRY_H

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>

namespace platform {

// The panel is 240x320 pixels, portrait, whatever way its memory is laid
// out.
constexpr int kScreenWidth = 240;
constexpr int kScreenHeight = 320;
constexpr size_t kScreenPixels = size_t(kScreenWidth) * kScreenHeight;

// A desktop window's starting scale, in window pixels per panel pixel.
constexpr int kDefaultScale = 2;
constexpr int kMaxScale = 8;

// TIPSOGRAPH_SCALE from the environment, 1 to kMaxScale; 0 when it asks
// for none (unset, not a whole number, out of range).
inline int ScaleOverride() {
  const char* value = std::getenv("TIPSOGRAPH_SCALE");
  if (value == nullptr) return 0;
  char* end = nullptr;
  const long scale = std::strtol(value, &end, 10);
  if (end == value || *end != 0 || scale < 1 || scale > kMaxScale) return 0;
  return int(scale);
}

// The scale TIPSOGRAPH_SCALE asks for, else the default.
inline int RequestedScale() {
  const int scale = ScaleOverride();
  return scale != 0 ? scale : kDefaultScale;
}

// A rectangle in window pixels.
struct PixelRect {
  int x;
  int y;
  int width;
  int height;

  bool Empty() const { return width <= 0 || height <= 0; }
};

// The panel in a window's client area: the largest whole scale that fits
// (at least 1), centred, never left of or above the area's corner.
struct PanelPlacement {
  int scale;
  PixelRect panel;
};

inline PanelPlacement PlacePanel(int width, int height) {
  const int scale = std::max(1, std::min(width / kScreenWidth, height / kScreenHeight));
  const int panelWidth = kScreenWidth * scale;
  const int panelHeight = kScreenHeight * scale;
  return {scale,
          {std::max(0, (width - panelWidth) / 2), std::max(0, (height - panelHeight) / 2),
           panelWidth, panelHeight}};
}

// The black bands around a placed panel in a width x height area: above,
// below, left and right of it. Any of them may be empty.
inline std::array<PixelRect, 4> Letterbox(const PanelPlacement& at, int width, int height) {
  const PixelRect& p = at.panel;
  return {{
      {0, 0, width, p.y},
      {0, p.y + p.height, width, height - p.y - p.height},
      {0, p.y, p.x, p.height},
      {p.x + p.width, p.y, width - p.x - p.width, p.height},
  }};
}

}  // namespace platform

#endif
