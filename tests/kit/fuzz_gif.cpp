// Fuzz entry point: any bytes as the GIF resource of a surface, then the
// surface used as the program uses its images: a keyed blit, and as a font.
#include <platform/resources.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "frame/gapikit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::ResourceEntry entry{0, u"GIF", 106, nullptr, data, uint32_t(size)};
  platform::ResourceModule module{&entry, 1};
  HINSTANCE instance = platform::InstanceOf(module);
  CGapiSurface image;
  HRESULT r = image.CreateSurface(instance, 106, u"GIF");
  // A failure leaves the surface empty.
  if (FAILED(r) && (image.GetWidth() != 0 || image.GetHeight() != 0)) __builtin_trap();
  image.SetColorKey(0xFF00FF);
  CGapiSurface screen;
  screen.CreateSurface(240, 320);
  screen.BltFast(3, -2, &image, nullptr, GDBLTFAST_KEYSRC, nullptr);
  CGapiBitmapFont font;
  if (SUCCEEDED(font.CreateSurface(instance, 106, u"GIF")) &&
      SUCCEEDED(font.CreateFont(0, nullptr))) {
    screen.DrawTextW(0, 0, u"12:15: 20 g", &font, GDDRAWTEXT_LEFT, nullptr, nullptr);
  }
  return 0;
}
