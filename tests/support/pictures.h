// Reading a surface's pixels and painting into it, for the tests that look
// at what the kit and the program drew.
#ifndef TIPSOGRAPH_TESTS_SUPPORT_PICTURES_H
#define TIPSOGRAPH_TESTS_SUPPORT_PICTURES_H

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "frame/gapikit.h"

namespace testsupport {

// A copy of a surface's pixels in logical order, whatever its layout.
struct Picture {
  int w = 0;
  int h = 0;
  std::vector<uint16_t> px;
  uint16_t at(int x, int y) const { return px[size_t(y) * size_t(w) + size_t(x)]; }
};

// Empty when the surface cannot be locked.
inline Picture ReadPicture(CGapiSurface& surface) {
  Picture p;
  GDBUFFERDESC d{};
  if (surface.GetBuffer(&d) < 0) return p;
  p.w = int(d.dwWidth);
  p.h = int(d.dwHeight);
  p.px.resize(size_t(p.w) * size_t(p.h));
  const auto* origin = static_cast<const uint16_t*>(d.pBuffer);
  for (int y = 0; y < p.h; ++y) {
    for (int x = 0; x < p.w; ++x) {
      p.px[size_t(y) * size_t(p.w) + size_t(x)] =
          origin[ptrdiff_t(y) * (d.lYPitch / 2) + ptrdiff_t(x) * (d.lXPitch / 2)];
    }
  }
  surface.ReleaseBuffer();
  return p;
}

// Writes one colour to a rectangle (right and bottom outside); false when
// the surface cannot be locked.
inline bool PaintRect(CGapiSurface& surface, RECT r, uint16_t colour) {
  GDBUFFERDESC d{};
  if (surface.GetBuffer(&d) < 0) return false;
  auto* origin = static_cast<uint16_t*>(d.pBuffer);
  for (LONG y = r.top; y < r.bottom; ++y) {
    for (LONG x = r.left; x < r.right; ++x)
      origin[ptrdiff_t(y) * (d.lYPitch / 2) + ptrdiff_t(x) * (d.lXPitch / 2)] = colour;
  }
  surface.ReleaseBuffer();
  return true;
}

}  // namespace testsupport

#endif
