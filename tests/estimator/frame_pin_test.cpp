// Whole frames with the program's own artwork, pinned by a hash of every
// pixel: the drawing may be made faster, but not different. The hashes were
// taken from the drawing code before it was optimised; a deliberate change
// of the artwork (tools/artgen) or of the drawing changes them, and then the
// failure message gives the new value to write here.
#include <windows.h>

#include <gtest/gtest.h>

#include <platform/resources.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "estimator/TipsographApp.h"
#include "frame/gapikit.h"
#include "support/temp_config.h"
#include "support/app_fixture.h"

extern const platform::ResourceModule kExecutableResources;

namespace {

// FNV-1a over the pixels in logical order, row by row.
uint64_t HashOf(CGapiSurface& surface) {
  GDBUFFERDESC d{};
  if (surface.GetBuffer(&d) < 0) return 0;
  const auto* origin = static_cast<const uint16_t*>(d.pBuffer);
  uint64_t h = 0xcbf29ce484222325ull;
  for (DWORD y = 0; y < d.dwHeight; ++y) {
    for (DWORD x = 0; x < d.dwWidth; ++x) {
      const uint16_t p = origin[ptrdiff_t(y) * (d.lYPitch / 2) + ptrdiff_t(x) * (d.lXPitch / 2)];
      h = (h ^ (p & 0xFF)) * 0x100000001b3ull;
      h = (h ^ (p >> 8)) * 0x100000001b3ull;
    }
  }
  surface.ReleaseBuffer();
  return h;
}

std::string Hex(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(value));
  return text;
}

struct Pinned {
  const char* name;
  int32_t sex;
  int32_t weightKg;
  std::vector<DrinkEntry> drinks;
  int32_t editTime, editGrams, editWithMeal;
  uint64_t hash;
};

std::vector<DrinkEntry> Sixteen(int32_t from, int32_t grams, bool alternateMeal) {
  std::vector<DrinkEntry> drinks;
  for (int i = 0; i < kMaxDrinks; ++i) {
    drinks.push_back({from + 15 * i, grams, alternateMeal ? i % 2 : 1});
  }
  return drinks;
}

const Pinned kFrames[] = {
    {"the default drink", 1, 70, {{735, 20, 1}}, 720, 10, 1, 0x5e3f86895bf97153},
    {"three drinks from eight",
     0,
     60,
     {{1200, 30, 0}, {1230, 30, 0}, {1260, 30, 0}},
     1275,
     30,
     0,
     0xf264bc03b786f7ff},
    {"no drinks", 1, 70, {}, 720, 10, 1, 0xcb0431e59ff0e744},
    {"sixteen drinks from six", 0, 60, Sixteen(1080, 20, false), 1320, 20, 1, 0x4ddace9bd18ef9ee},
    {"sixteen drinks of 30 g, alternating meals", 0, 55, Sixteen(1140, 30, true), 1380, 30, 0,
     0xb9143a52d448bdc2},
    {"sixteen heavy drinks at 40 kg", 0, 40, Sixteen(1080, 200, true), 1320, 200, 1,
     0xeaed5ada9c40f9b8},
    {"sixteen heavy drinks at 1 kg", 1, 1, Sixteen(1380, 200, true), 1620, 200, 0,
     0xfe54df6e2f29b79e},
};

class FramePinTest : public ::testing::Test {
 protected:
  testsupport::TempConfigHome home;
  std::unique_ptr<CTipsographApp> app;
  CGapiSurface screen;

  void SetUp() override {
    app = testsupport::MakeApp();
    ASSERT_EQ(app->OnCreateSurfaces(nullptr, platform::InstanceOf(kExecutableResources)), 0);
    ASSERT_GE(screen.CreateSurface(240, 320), 0);
  }

  uint64_t Draw(const Pinned& p) {
    app->sex = p.sex;
    app->weightKg = p.weightKg;
    app->drinkCount = int32_t(p.drinks.size());
    std::copy(p.drinks.begin(), p.drinks.end(), app->drinks);
    app->editTime = p.editTime;
    app->editGrams = p.editGrams;
    app->editWithMeal = p.editWithMeal;
    EXPECT_EQ(app->OnFrame(&screen, 0), 0);
    return HashOf(screen);
  }
};

TEST_F(FramePinTest, FramesAreThePinnedPictures) {
  for (const Pinned& p : kFrames) {
    EXPECT_EQ(Hex(Draw(p)), Hex(p.hash)) << p.name;
  }
}

// A frame drawn over the previous one is the same as one on a fresh
// screen, and a font whose strip was locked and released (unchanged) draws
// the same text.
TEST_F(FramePinTest, HistoryAndATouchedFontChangeNothing) {
  for (const Pinned& p : kFrames) Draw(p);
  GDBUFFERDESC d{};
  ASSERT_GE(app->font.GetBuffer(&d), 0);
  ASSERT_GE(app->font.ReleaseBuffer(), 0);
  for (auto it = std::rbegin(kFrames); it != std::rend(kFrames); ++it) {
    EXPECT_EQ(Hex(Draw(*it)), Hex(it->hash)) << it->name;
  }
}

}  // namespace
