// The kit's drawing calls that a frame makes, each as a ratio to one frame
// copy: the full-screen background blit, an opaque fill, the translucent
// caption box and a line of bitmap-font text.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_util.h"
#include "frame/gapikit.h"
#include "kit/kit_access.h"

namespace {

// A 240x320 screen, and a keyed picture of the same size holding no key
// pixel, as the background is.
struct Screen {
  CGapiSurface back, picture;
  Screen() {
    back.CreateSurface(240, 320);
    picture.CreateSurface(240, 320);
    GDBUFFERDESC d;
    picture.GetBuffer(&d);
    auto* p = static_cast<uint16_t*>(d.pBuffer);
    for (int i = 0; i < 240 * 320; ++i) p[i] = uint16_t(i * 37 % 0xF000);
    picture.ReleaseBuffer();
    picture.SetColorKey(0xFF00FF);
  }
};

void BM_BltFullScreenKeyedNoKeyPixels(benchmark::State& state) {
  Screen s;
  bench::RunAsRatio(state, [&] {
    s.back.BltFast(0, 0, &s.picture, nullptr, GDBLTFAST_KEYSRC, nullptr);
    benchmark::ClobberMemory();
  });
}
BENCHMARK(BM_BltFullScreenKeyedNoKeyPixels);

// The same picture with one pixel in 64 of the key colour: every pixel is
// looked at.
void BM_BltFullScreenKeyedOneIn64(benchmark::State& state) {
  Screen s;
  GDBUFFERDESC d;
  s.picture.GetBuffer(&d);
  auto* p = static_cast<uint16_t*>(d.pBuffer);
  for (int i = 0; i < 240 * 320; i += 64) p[i + (i / 64) % 64 % 7] = kit::kMagenta565;
  s.picture.ReleaseBuffer();
  bench::RunAsRatio(state, [&] {
    s.back.BltFast(0, 0, &s.picture, nullptr, GDBLTFAST_KEYSRC, nullptr);
    benchmark::ClobberMemory();
  });
}
BENCHMARK(BM_BltFullScreenKeyedOneIn64);

void BM_FillRectOpaque200x200(benchmark::State& state) {
  Screen s;
  RECT r{20, 24, 220, 224};
  bench::RunAsRatio(state, [&] {
    s.back.FillRect(&r, 0x0000FF, 0, nullptr);
    benchmark::ClobberMemory();
  });
}
BENCHMARK(BM_FillRectOpaque200x200);

void BM_FillRectOpacity128_240x9(benchmark::State& state) {
  Screen s;
  RECT r{0, 311, 240, 320};
  GDFILLRECTFX fx{128};
  bench::RunAsRatio(state, [&] {
    s.back.FillRect(&r, 0xAA3C5A, GDFILLRECT_OPACITY, &fx);
    benchmark::ClobberMemory();
  });
}
BENCHMARK(BM_FillRectOpacity128_240x9);

// A strip of 96 cells, 11 pixels wide with one column between, 15 rows:
// white marks, glyph pixels in rows 4 to 14, magenta elsewhere.
void BM_BitmapFontText20Chars(benchmark::State& state) {
  Screen s;
  CGapiBitmapFont font;
  const int run = 11, cells = 96, width = cells * (run + 1), height = 15;
  font.CreateSurface(DWORD(width), DWORD(height));
  GDBUFFERDESC d;
  font.GetBuffer(&d);
  auto* p = static_cast<uint16_t*>(d.pBuffer);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      bool inRun = x % (run + 1) < run;
      bool lit = y == 0 ? inRun : (y >= 4 && inRun && (x + y) % 3 == 0);
      p[y * width + x] = lit ? 0xFFFF : kit::kMagenta565;
    }
  }
  font.ReleaseBuffer();
  font.SetColorKey(0xFF00FF);
  font.CreateFont(0, nullptr);
  bench::RunAsRatio(state, [&] {
    s.back.DrawTextW(26, 240, u"12:15: 20 g 23:45: 9", &font, GDDRAWTEXT_LEFT, nullptr, nullptr);
    benchmark::ClobberMemory();
  });
}
BENCHMARK(BM_BitmapFontText20Chars);

}  // namespace

BENCHMARK_MAIN();
