// A whole frame into a 240x320 surface through the real kit: the default
// log, and sixteen drinks with the band and both list columns. The artwork
// is made here (one-colour images and a font of small glyphs), so the cost
// is that of drawing, not of any particular picture.
#include <windows.h>

#include <cstdlib>
#include <memory>

#include <platform/resources.h>

#include "app/TipsographConfig.h"
#include "bench_util.h"
#include "estimator/TipsographApp.h"

extern const platform::ResourceModule kExecutableResources;

namespace {

void Paint(CGapiSurface& surface, uint16_t colour) {
  GDBUFFERDESC d{};
  if (surface.GetBuffer(&d) < 0) return;
  auto* p = static_cast<uint16_t*>(d.pBuffer);
  for (DWORD y = 0; y < d.dwHeight; ++y) {
    for (DWORD x = 0; x < d.dwWidth; ++x) p[y * (d.lYPitch / 2) + x * (d.lXPitch / 2)] = colour;
  }
  surface.ReleaseBuffer();
}

// 96 cells of 5 columns, marked in the top row; glyphs of 4x8 pixels.
void MakeFont(CGapiBitmapFont& font) {
  font.CreateSurface(96 * 6, 15);
  Paint(font, 0xF81F);
  GDBUFFERDESC d{};
  if (font.GetBuffer(&d) < 0) return;
  auto* p = static_cast<uint16_t*>(d.pBuffer);
  const ptrdiff_t row = d.lYPitch / 2;
  for (int i = 0; i < 96; ++i) {
    for (int c = 0; c < 5; ++c) p[6 * i + c] = 0xFFFF;
    for (int y = 4; y < 12; ++y) {
      for (int c = 0; c < 4; ++c) {
        if ((y + c + i) % 3 != 0) p[y * row + 6 * i + c] = 0xFFFF;
      }
    }
  }
  font.ReleaseBuffer();
  font.SetColorKey((COLORREF)0xFF00FF);
  font.CreateFont(0, nullptr);
}

std::unique_ptr<CTipsographApp> MakeApp() {
  FrameConfig config = TipsographConfig(nullptr);
  auto app = std::make_unique<CTipsographApp>(&config);
  app->background.CreateSurface(240, 320);
  Paint(app->background, 0x2104);
  app->sprites.CreateSurface(100, 43);
  Paint(app->sprites, 0x07E0);
  MakeFont(app->font);
  SetRect(&app->spriteDelete, 1, 1, 9, 9);
  SetRect(&app->spriteEdit, 10, 1, 18, 9);
  SetRect(&app->spriteMeal, 19, 1, 27, 9);
  SetRect(&app->spritePlate, 1, 10, 33, 42);
  SetRect(&app->spriteMaleSelected, 37, 1, 67, 24);
  SetRect(&app->spriteFemaleSelected, 68, 1, 98, 24);
  return app;
}

void RunFrames(benchmark::State& state, CTipsographApp& app) {
  CGapiSurface screen;
  screen.CreateSurface(240, 320);
  bench::RunAsRatio(state, [&] {
    benchmark::DoNotOptimize(app.OnFrame(&screen, 0));
    benchmark::ClobberMemory();
  });
}

void BM_FrameDefaultLog(benchmark::State& state) {
  auto app = MakeApp();
  static_cast<DrinkLog&>(*app) = kFirstStartLog;
  RunFrames(state, *app);
}
BENCHMARK(BM_FrameDefaultLog);

// Sixteen drinks from 18:00 for a woman of 60 kg: the band and both list
// columns.
void RunSixteenDrinks(benchmark::State& state, CTipsographApp& app) {
  app.sex = 0;
  app.weightKg = 60;
  app.drinkCount = kMaxDrinks;
  for (int i = 0; i < kMaxDrinks; ++i) app.drinks[i] = {1080 + 15 * i, 20, 1};
  RunFrames(state, app);
  if (app.limitHeight >= kChartHeight) state.SkipWithError("no band: the log is not the one meant");
}

void BM_FrameSixteenDrinks(benchmark::State& state) {
  auto app = MakeApp();
  RunSixteenDrinks(state, *app);
}
BENCHMARK(BM_FrameSixteenDrinks);

// The same sixteen drinks with the program's own artwork and font, as the
// running program draws them.
void BM_FrameSixteenDrinksProductArtwork(benchmark::State& state) {
  FrameConfig config = TipsographConfig(nullptr);
  CTipsographApp app(&config);
  app.OnCreateSurfaces(nullptr, platform::InstanceOf(kExecutableResources));
  RunSixteenDrinks(state, app);
}
BENCHMARK(BM_FrameSixteenDrinksProductArtwork);

}  // namespace

TIPSOGRAPH_BENCHMARK_MAIN();
