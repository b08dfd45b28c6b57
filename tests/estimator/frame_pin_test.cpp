// Whole frames with the program's own artwork, pinned as pictures kept in
// the tree (frames/): the drawing may be made simpler or faster, but not
// different. A frame that differs names its first bad pixel and leaves the
// frame drawn and a picture of where it differs beside the test. After a
// deliberate change of the artwork (tools/artgen) or of the drawing, run the
// test once with TIPSOGRAPH_PIN_FRAMES=1 to write the pictures anew, look at
// them, and commit them.
#include <windows.h>

#include <gtest/gtest.h>

#include <platform/resources.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "estimator/TipsographApp.h"
#include "frame/gapikit.h"
#include "support/app_fixture.h"
#include "support/pictures.h"
#include "support/png_pictures.h"
#include "support/temp_config.h"

extern const platform::ResourceModule kExecutableResources;

namespace {

namespace fs = std::filesystem;

struct Pinned {
  const char* name;
  int32_t sex;
  int32_t weightKg;
  std::vector<DrinkEntry> drinks;
  int32_t editTime, editGrams, editWithMeal;
  const char* picture;  // in frames/
};

std::vector<DrinkEntry> Sixteen(int32_t from, int32_t grams, bool alternateMeal) {
  std::vector<DrinkEntry> drinks;
  for (int i = 0; i < kMaxDrinks; ++i) {
    drinks.push_back({from + 15 * i, grams, alternateMeal ? i % 2 : 1});
  }
  return drinks;
}

const Pinned kFrames[] = {
    {"the default drink", 1, 70, {{735, 20, 1}}, 720, 10, 1, "default-drink.png"},
    {"three drinks from eight",
     0,
     60,
     {{1200, 30, 0}, {1230, 30, 0}, {1260, 30, 0}},
     1275,
     30,
     0,
     "three-from-eight.png"},
    {"no drinks", 1, 70, {}, 720, 10, 1, "no-drinks.png"},
    {"sixteen drinks from six", 0, 60, Sixteen(1080, 20, false), 1320, 20, 1, "sixteen-from-six.png"},
    {"sixteen drinks of 30 g, alternating meals", 0, 55, Sixteen(1140, 30, true), 1380, 30, 0,
     "sixteen-alternating-meals.png"},
    {"sixteen heavy drinks at 40 kg", 0, 40, Sixteen(1080, 200, true), 1320, 200, 1,
     "sixteen-heavy-40-kg.png"},
    {"sixteen heavy drinks at 1 kg", 1, 1, Sixteen(1380, 200, true), 1620, 200, 0,
     "sixteen-heavy-1-kg.png"},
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

  testsupport::Picture Draw(const Pinned& p) {
    DrinkLog log = testsupport::LogOf(p.sex, p.weightKg, p.drinks);
    log.editTime = p.editTime;
    log.editGrams = p.editGrams;
    log.editWithMeal = p.editWithMeal;
    app->Log() = log;
    EXPECT_EQ(app->OnFrame(&screen, 0), 0);
    return testsupport::ReadPicture(screen);
  }

  // The frame against its picture; or, when pinning, the frame as it.
  void ExpectPinned(const Pinned& p, const testsupport::Picture& got) {
    SCOPED_TRACE(p.name);
    const fs::path picture = fs::path(FRAME_PICTURES) / p.picture;
    if (std::getenv("TIPSOGRAPH_PIN_FRAMES") != nullptr) {
      ASSERT_TRUE(testsupport::SavePng(picture.string(), got)) << picture;
      return;
    }
    testsupport::Picture want;
    std::string why;
    ASSERT_TRUE(testsupport::LoadPng(picture.string(), &want, &why)) << picture << ": " << why;
    ASSERT_EQ(got.w, want.w);
    ASSERT_EQ(got.h, want.h);
    size_t bad = 0, first = got.px.size();
    for (size_t i = 0; i < got.px.size(); ++i) {
      if (got.px[i] == want.px[i]) continue;
      if (bad++ == 0) first = i;
    }
    if (bad == 0) return;
    const fs::path out = fs::path(FRAME_FAILURES);
    fs::create_directories(out);
    const fs::path drawn = out / (fs::path(p.picture).stem().string() + "-drawn.png");
    const fs::path difference = out / (fs::path(p.picture).stem().string() + "-difference.png");
    testsupport::SavePng(drawn.string(), got);
    testsupport::SavePng(difference.string(), testsupport::DifferenceOf(got, want));
    char pixel[96];
    std::snprintf(pixel, sizeof pixel, "(%d, %d) is 0x%04x where the picture has 0x%04x",
                  int(first % size_t(got.w)), int(first / size_t(got.w)), got.px[first],
                  want.px[first]);
    ADD_FAILURE() << "the frame is not " << picture << ": " << bad << " pixels differ, the first "
                  << pixel << "; the frame drawn is " << drawn << ", where it differs "
                  << difference;
  }
};

TEST_F(FramePinTest, FramesAreThePinnedPictures) {
  for (const Pinned& p : kFrames) ExpectPinned(p, Draw(p));
}

// A frame drawn over the previous one is the same as one on a fresh
// screen, and a font whose strip was locked and released (unchanged) draws
// the same text.
TEST_F(FramePinTest, HistoryAndATouchedFontChangeNothing) {
  if (std::getenv("TIPSOGRAPH_PIN_FRAMES") != nullptr) GTEST_SKIP() << "pinning";
  for (const Pinned& p : kFrames) Draw(p);
  GDBUFFERDESC d{};
  ASSERT_GE(app->font.GetBuffer(&d), 0);
  ASSERT_GE(app->font.ReleaseBuffer(), 0);
  for (auto it = std::rbegin(kFrames); it != std::rend(kFrames); ++it) {
    ExpectPinned(*it, Draw(*it));
  }
}

}  // namespace
