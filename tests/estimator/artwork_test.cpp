// The committed artwork, loaded through the kit as the program loads it,
// checked for what the drawing relies on: no pixel of the colour key, the
// chart frame's lines, plain areas where the frame draws, overlays that
// match the background around them, and a font whose labels fit the
// layout.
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
#include "support/pictures.h"

extern const platform::ResourceModule kExecutableResources;

namespace {

constexpr uint16_t kKey = 0xF81F;
constexpr uint16_t kBlack = 0x0000;
constexpr uint16_t kWhite = 0xFFFF;

using Pixels = testsupport::Picture;

Pixels Read(CGapiSurface& surface) {
  return testsupport::ReadPicture(surface);
}

std::string Hex(uint16_t colour) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04x", unsigned(colour));
  return text;
}

// Columns x0..x1 and rows y0..y1, both ends included, all of one colour
// (the colour of the first pixel when colour is negative).
::testing::AssertionResult Plain(const Pixels& p, int x0, int y0, int x1, int y1, int colour = -1) {
  const uint16_t want = colour < 0 ? p.at(x0, y0) : uint16_t(colour);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if (p.at(x, y) != want)
        return ::testing::AssertionFailure()
               << "(" << x << ", " << y << ") is " << Hex(p.at(x, y)) << ", not " << Hex(want);
  return ::testing::AssertionSuccess();
}

class ArtworkTest : public ::testing::Test {
 protected:
  testsupport::TempConfigHome home;
  std::unique_ptr<CTipsographApp> app;
  Pixels background;
  Pixels sprites;

  void SetUp() override {
    app = testsupport::MakeApp();
    ASSERT_EQ(app->OnCreateSurfaces(nullptr, platform::InstanceOf(kExecutableResources)), 0);
    background = Read(app->background);
    sprites = Read(app->sprites);
    ASSERT_EQ(background.w, 240);
    ASSERT_EQ(background.h, 320);
    ASSERT_EQ(sprites.w, 100);
    ASSERT_EQ(sprites.h, 43);
  }

  LONG Width(const std::u16string& text) {
    CGapiSurface scratch;
    scratch.CreateSurface(1, 1);
    LONG width = -1;
    scratch.DrawTextW(0, 0, text.c_str(), &app->font, GDDRAWTEXT_LEFT, nullptr, &width);
    return width;
  }
};

TEST_F(ArtworkTest, BlitsCopyWholeRectangles) {
  for (const Pixels* p : {&background, &sprites})
    for (size_t i = 0; i < p->px.size(); ++i)
      ASSERT_NE(p->px[i], kKey) << "key colour at (" << i % size_t(p->w) << ", " << i / size_t(p->w)
                                << ") of the " << p->w << "x" << p->h;
}

TEST_F(ArtworkTest, BackgroundLeavesTheFramesAreasPlain) {
  // The chart's white frame, and black inside for the band, grid and curve.
  EXPECT_TRUE(Plain(background, 19, 23, 220, 23, kWhite));
  EXPECT_TRUE(Plain(background, 19, 225, 220, 225, kWhite));
  EXPECT_TRUE(Plain(background, 19, 23, 19, 225, kWhite));
  EXPECT_TRUE(Plain(background, 220, 23, 220, 225, kWhite));
  EXPECT_TRUE(Plain(background, 20, 24, 219, 224, kBlack));
  // Labels: concentrations left of the chart, hours under it.
  EXPECT_TRUE(Plain(background, 0, 24, 18, 236, kBlack));
  EXPECT_TRUE(Plain(background, 0, 226, 239, 236, kBlack));
  // The drink list.
  EXPECT_TRUE(Plain(background, 0, 237, 160, 319, kBlack));
  // The texts' glyph rows (y + 3 to y + 13) as wide as their longest
  // values: the weight "200 kg", the editor's "24:10" and "200 g.".
  EXPECT_TRUE(Plain(background, 73, 9, 102, 19));
  EXPECT_TRUE(Plain(background, 180, 248, 204, 258));
  EXPECT_TRUE(Plain(background, 180, 270, 204, 280));
  EXPECT_EQ(background.at(180, 248), background.at(180, 270));  // the panel's grey
  EXPECT_NE(background.at(180, 248), kBlack);
}

// A control's picture ends inside its rectangle: the ring of pixels just
// outside holds none of the colour the picture is drawn in.
TEST_F(ArtworkTest, ControlsStayInsideTheirRectangles) {
  struct Control {
    const char* name;
    RECT rect;
    POINT ink;  // a pixel of the picture
  };
  const Control controls[] = {
      {"male", app->maleButton, {7, 12}},     {"female", app->femaleButton, {22, 12}},
      {"weight up", app->weightUp, {108, 7}}, {"weight down", app->weightDown, {108, 15}},
      {"reset", app->resetButton, {166, 15}}, {"close", app->closeButton, {221, 11}},
      {"time up", app->timeUp, {183, 245}},   {"time down", app->timeDown, {195, 243}},
      {"grams up", app->gramsUp, {183, 266}}, {"grams down", app->gramsDown, {195, 264}},
      {"meal", app->mealToggle, {207, 268}},  {"add", app->addButton, {175, 309}},
  };
  auto inAnyControl = [&](LONG x, LONG y) {
    for (const Control& c : controls)
      if (x >= c.rect.left && x < c.rect.right && y >= c.rect.top && y < c.rect.bottom) return true;
    return false;
  };
  for (const Control& c : controls) {
    SCOPED_TRACE(c.name);
    const uint16_t ink = background.at(int(c.ink.x), int(c.ink.y));
    ASSERT_NE(ink, background.at(int(c.rect.left) - (c.rect.left > 0 ? 1 : 0), int(c.rect.bottom)));
    for (LONG y = c.rect.top - 1; y <= c.rect.bottom; ++y) {
      for (LONG x = c.rect.left - 1; x <= c.rect.right; ++x) {
        const bool ring =
            y == c.rect.top - 1 || y == c.rect.bottom || x == c.rect.left - 1 || x == c.rect.right;
        if (!ring || x < 0 || y < 0 || x >= 240 || y >= 320 || inAnyControl(x, y)) continue;
        EXPECT_NE(background.at(int(x), int(y)), ink) << "(" << x << ", " << y << ")";
      }
    }
  }
}

TEST_F(ArtworkTest, OverlaysMatchTheBackgroundAroundThem) {
  // The figures at (0, 0): only the selected figure's pixels differ.
  struct Overlay {
    RECT sprite;
    LONG changedFrom, changedTo;  // the columns where the picture may differ
  };
  const Overlay figures[] = {{app->spriteMaleSelected, 0, 15}, {app->spriteFemaleSelected, 15, 30}};
  for (const Overlay& o : figures) {
    int changed = 0;
    for (int y = 0; y < 23; ++y) {
      for (int x = 0; x < 30; ++x) {
        uint16_t s = sprites.at(int(o.sprite.left) + x, int(o.sprite.top) + y);
        if (s == background.at(x, y)) continue;
        ++changed;
        EXPECT_TRUE(x >= o.changedFrom && x < o.changedTo) << "(" << x << ", " << y << ")";
      }
    }
    EXPECT_GT(changed, 20) << "the selected figure is not highlighted";
  }
  // The plate at (205, 240): outside the meal toggle it is the panel.
  const RECT& toggle = app->mealToggle;
  int changed = 0;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const int sx = 205 + x, sy = 240 + y;
      uint16_t s = sprites.at(int(app->spritePlate.left) + x, int(app->spritePlate.top) + y);
      if (s == background.at(sx, sy)) continue;
      ++changed;
      EXPECT_TRUE(sx >= toggle.left && sx < toggle.right && sy >= toggle.top && sy < toggle.bottom)
          << "(" << sx << ", " << sy << ")";
    }
  }
  EXPECT_GT(changed, 50) << "the plate does not show";
}

TEST_F(ArtworkTest, FontHasEveryCellAndItsLabelsFit) {
  for (char16_t code = 32; code < 128; ++code) {
    EXPECT_GE(Width(std::u16string(1, code)), 2) << int(code);
  }
  const LONG digit = Width(u"0");
  for (char16_t d = u'1'; d <= u'9'; ++d) EXPECT_EQ(Width(std::u16string(1, d)), digit) << char(d);

  // Hour labels stand 24 apart, centred: they must not touch. Concentration
  // labels stand left of the chart frame at x 19. The editor's values stay
  // left of the meal toggle.
  EXPECT_LE(Width(u"00:00"), 24);
  EXPECT_LE(Width(u"0.0"), 19);
  EXPECT_LE(180 + Width(u"24:10"), 206);
  EXPECT_LE(180 + Width(u"200 g."), 206);
  EXPECT_LE(73 + Width(u"200 kg"), 103);

  // The glyphs stand on the eleven rows y + 3 to y + 13; the space is blank.
  CGapiSurface canvas;
  ASSERT_GE(canvas.CreateSurface(200, 40), 0);
  canvas.DrawTextW(5, 10, u" ", &app->font, GDDRAWTEXT_LEFT, nullptr, nullptr);
  EXPECT_TRUE(Plain(Read(canvas), 0, 0, 199, 39, kBlack));
  canvas.DrawTextW(5, 10, u"0123456789:. gjpq|()[]{}_", &app->font, GDDRAWTEXT_LEFT, nullptr,
                   nullptr);
  const Pixels text = Read(canvas);
  EXPECT_TRUE(Plain(text, 0, 0, 199, 12, kBlack));
  EXPECT_TRUE(Plain(text, 0, 24, 199, 39, kBlack));
  for (int row = 13; row <= 23; ++row) {
    bool ink = false;
    for (int x = 0; x < 200; ++x) ink = ink || text.at(x, row) == kWhite;
    EXPECT_TRUE(ink) << "nothing on row " << row;
  }
}

TEST_F(ArtworkTest, WindowIconDecodes) {
  const HINSTANCE instance = platform::InstanceOf(kExecutableResources);
  HICON icon = LoadIconW(instance, MAKEINTRESOURCEW(101));
  ASSERT_NE(icon, nullptr);
  platform::IconImage image;
  ASSERT_TRUE(platform::DecodeIcon(icon, &image));
  ASSERT_EQ(image.width, 48);
  ASSERT_EQ(image.height, 48);
  auto alpha = [&](int x, int y) { return image.rgba[(size_t(y) * 48 + size_t(x)) * 4 + 3]; };
  EXPECT_EQ(alpha(0, 0), 0);  // rounded corners
  EXPECT_EQ(alpha(47, 47), 0);
  EXPECT_EQ(alpha(24, 24), 255);
  EXPECT_EQ(alpha(4, 24), 255);
}

}  // namespace
