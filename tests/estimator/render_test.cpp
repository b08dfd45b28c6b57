// Frames drawn through the real kit, checked at the pixels that matter.
// The artwork is made here: a background of one colour, an icon sheet of
// solid icons in colours of their own, and a font whose every glyph is the
// binary of its code. Texts are checked against the same font drawing the
// expected string at the same place on a clean surface.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "estimator/TipsographApp.h"
#include "frame/gapikit.h"
#include "kit/kit_access.h"
#include "support/temp_config.h"
#include "support/app_fixture.h"
#include "support/pictures.h"

namespace {

constexpr int kW = 240;
constexpr int kH = 320;

// RGB 5-6-5 words.
constexpr uint16_t kBackground = 0x2104;
constexpr uint16_t kDeleteIcon = 0x07E0;
constexpr uint16_t kEditIcon = 0x001F;
constexpr uint16_t kMealIcon = 0xFFE0;
constexpr uint16_t kPlateIcon = 0x07FF;
constexpr uint16_t kMaleSelected = 0x8010;
constexpr uint16_t kFemaleSelected = 0x4208;
constexpr uint16_t kMagenta = 0xF81F;
constexpr uint16_t kWhite = 0xFFFF;
constexpr uint16_t kBlack = 0x0000;
constexpr uint16_t kGrey = 0x8410;
constexpr uint16_t kRed = 0xF800;

constexpr RECT kSpriteDelete = {1, 1, 9, 9};
constexpr RECT kSpriteEdit = {10, 1, 18, 9};
constexpr RECT kSpriteMeal = {19, 1, 27, 9};
constexpr RECT kSpritePlate = {1, 10, 33, 42};
constexpr RECT kSpriteMaleSelected = {37, 1, 67, 24};
constexpr RECT kSpriteFemaleSelected = {68, 1, 98, 24};

using testsupport::Picture;

Picture Read(CGapiSurface& surface) {
  Picture p = testsupport::ReadPicture(surface);
  EXPECT_FALSE(p.px.empty());
  return p;
}

void Paint(CGapiSurface& surface, RECT r, uint16_t colour) {
  ASSERT_TRUE(testsupport::PaintRect(surface, r, colour));
}

// The font strip: cell i (code 32 + i) is the run of four white marks at
// columns 5i to 5i + 3 of the top row; the glyph has its code's seven bits
// in rows 3 to 9 of its first column and a dot in row 9 of its second, so
// that a text stays inside the 9 rows of a list line.
// The space is blank; the fourth column and the gaps stay magenta.
void MakeFont(CGapiBitmapFont& font) {
  ASSERT_GE(font.CreateSurface(96 * 5, 15), 0);
  Paint(font, {0, 0, 96 * 5, 15}, kMagenta);
  GDBUFFERDESC d{};
  ASSERT_GE(font.GetBuffer(&d), 0);
  auto put = [&](int x, int y) {
    static_cast<uint16_t*>(d.pBuffer)[y * (d.lYPitch / 2) + x] = kWhite;
  };
  for (int i = 0; i < 96; ++i) {
    for (int c = 0; c < 4; ++c) put(5 * i + c, 0);
    const int code = 32 + i;
    if (code == ' ') continue;
    for (int bit = 0; bit < 7; ++bit) {
      if (code & (1 << bit)) put(5 * i, 3 + bit);
    }
    put(5 * i + 1, 9);
  }
  font.ReleaseBuffer();
  font.SetColorKey((COLORREF)0xFF00FF);
  ASSERT_GE(font.CreateFont(0, nullptr), 0);
}

std::u16string Wide(const std::string& s) {
  return std::u16string(s.begin(), s.end());
}

// Where the first differing pixel of a region is, for a readable failure.
::testing::AssertionResult SameRegion(const Picture& actual, const Picture& expected, RECT r) {
  r.left = std::max<LONG>(r.left, 0);
  r.top = std::max<LONG>(r.top, 0);
  r.right = std::min<LONG>(r.right, actual.w);
  r.bottom = std::min<LONG>(r.bottom, actual.h);
  for (LONG y = r.top; y < r.bottom; ++y) {
    for (LONG x = r.left; x < r.right; ++x) {
      if (actual.at(x, y) != expected.at(x, y)) {
        return ::testing::AssertionFailure()
               << "first difference at (" << x << ", " << y << "): 0x" << std::hex
               << actual.at(x, y) << " instead of 0x" << expected.at(x, y);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult AllOf(const Picture& p, RECT r, uint16_t colour) {
  for (LONG y = r.top; y < r.bottom; ++y) {
    for (LONG x = r.left; x < r.right; ++x) {
      if (p.at(x, y) != colour) {
        return ::testing::AssertionFailure() << "(" << x << ", " << y << ") is 0x" << std::hex
                                             << p.at(x, y) << ", not 0x" << colour;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

struct Text {
  int x, y;
  std::string text;
  DWORD flags;
};

struct Person {
  int32_t sex;
  int32_t weightKg;
};

class RenderTest : public ::testing::Test {
 protected:
  testsupport::TempConfigHome home;  // first: the application saves into it
  std::unique_ptr<CTipsographApp> app;
  CGapiSurface screen;

  void SetUp() override {
    app = testsupport::MakeApp();
    ASSERT_GE(screen.CreateSurface(kW, kH), 0);
  }

  // The artwork and its rectangles, as the screen's set-up leaves them.
  void MakeArtwork() {
    ASSERT_GE(app->background.CreateSurface(kW, kH), 0);
    Paint(app->background, {0, 0, kW, kH}, kBackground);
    ASSERT_GE(app->sprites.CreateSurface(100, 43), 0);
    Paint(app->sprites, kSpriteDelete, kDeleteIcon);
    Paint(app->sprites, kSpriteEdit, kEditIcon);
    Paint(app->sprites, kSpriteMeal, kMealIcon);
    Paint(app->sprites, kSpritePlate, kPlateIcon);
    Paint(app->sprites, kSpriteMaleSelected, kMaleSelected);
    Paint(app->sprites, kSpriteFemaleSelected, kFemaleSelected);
    MakeFont(app->font);
    app->spriteDelete = kSpriteDelete;
    app->spriteEdit = kSpriteEdit;
    app->spriteMeal = kSpriteMeal;
    app->spritePlate = kSpritePlate;
    app->spriteMaleSelected = kSpriteMaleSelected;
    app->spriteFemaleSelected = kSpriteFemaleSelected;
  }

  void SetLog(Person person, const std::vector<DrinkEntry>& drinks) {
    app->sex = person.sex;
    app->weightKg = person.weightKg;
    app->drinkCount = int32_t(drinks.size());
    std::copy(drinks.begin(), drinks.end(), app->drinks);
  }

  Picture Frame(Person person, const std::vector<DrinkEntry>& drinks) {
    SetLog(person, drinks);
    EXPECT_EQ(app->OnFrame(&screen, 0), 0);
    return Read(screen);
  }

  // The background with the given texts drawn on it in the font.
  Picture Expected(const std::vector<Text>& texts) {
    CGapiSurface scratch;
    EXPECT_GE(scratch.CreateSurface(kW, kH), 0);
    Paint(scratch, {0, 0, kW, kH}, kBackground);
    for (const Text& t : texts) {
      std::u16string s = Wide(t.text);
      scratch.DrawTextW(t.x, t.y, s.c_str(), &app->font, t.flags, nullptr, nullptr);
    }
    return Read(scratch);
  }

  LONG WidthOf(const std::string& text) {
    LONG w = -1;
    std::u16string s = Wide(text);
    screen.DrawTextW(0, 0, s.c_str(), &app->font, GDDRAWTEXT_CALCWIDTH, nullptr, &w);
    return w;
  }

  // The text alone at its place, left-aligned, with a margin of clean
  // background on its right for a character too many.
  ::testing::AssertionResult HasText(const Picture& frame, int x, int y, const std::string& text,
                                     int rowsShown = 15) {
    return SameRegion(frame, Expected({{x, y, text, GDDRAWTEXT_LEFT}}),
                      {x, y, x + WidthOf(text) + 5, y + rowsShown});
  }

  static std::vector<Text> HourLabels(std::vector<std::string> texts) {
    std::vector<Text> labels;
    for (size_t i = 0; i < texts.size(); ++i)
      labels.push_back({20 + 24 * int(i), 224, texts[i], GDDRAWTEXT_CENTER});
    return labels;
  }
};

constexpr Person kMan70 = {1, 70};
constexpr Person kWoman60 = {0, 60};
const std::vector<DrinkEntry> kDefaultDrink = {{735, 20, 1}};
const std::vector<DrinkEntry> kThreeFromEight = {{1200, 30, 0}, {1230, 30, 0}, {1260, 30, 0}};

// The chart's right-hand column holds no curve and no hour line: only the
// band and the concentration lines.
std::vector<uint16_t> Column219(const Picture& p) {
  std::vector<uint16_t> column;
  for (int y = 24; y <= 224; ++y) column.push_back(p.at(219, y));
  return column;
}

std::vector<uint16_t> ExpectedColumn(int bandBottom, const std::vector<int>& lineRows) {
  std::vector<uint16_t> column;
  for (int y = 24; y <= 224; ++y) {
    bool line = std::find(lineRows.begin(), lineRows.end(), y) != lineRows.end();
    column.push_back(line ? kGrey : y <= bandBottom ? kRed : kBackground);
  }
  return column;
}

TEST_F(RenderTest, TheDefaultDrink) {
  MakeArtwork();
  Picture frame = Frame(kMan70, kDefaultDrink);

  EXPECT_EQ(Column219(frame), ExpectedColumn(0, {224, 158, 91}));  // no band, no line on row 24
  EXPECT_TRUE(SameRegion(frame,
                         Expected({{0, 214, "0.0", 1}, {0, 148, "0.1", 1}, {0, 81, "0.2", 1}}),
                         {0, 24, 20, 226}));
  EXPECT_TRUE(SameRegion(frame,
                         Expected(HourLabels({"12:15", "13:15", "14:15", "15:15", "16:15", "17:15",
                                              "18:15", "19:15", "20:15"})),
                         {0, 226, kW, 240}));

  // All white, highest at (56, 24); the dotted hour lines between.
  const int heights[] = {0,   10,  22,  33,  44,  55,  66,  77,  88,  100, 110, 122, 133, 144,
                         155, 166, 177, 188, 200, 194, 188, 183, 177, 172, 166, 160, 155, 150,
                         144, 138, 133, 127, 122, 116, 110, 105, 100, 94,  88,  83,  77,  72,
                         66,  60,  55,  50,  44,  38,  33,  27,  22,  16,  10,  5};
  for (int k = 0; k < kCurveSteps; ++k) {
    const int h = k < int(std::size(heights)) ? heights[k] : 0;
    EXPECT_EQ(frame.at(20 + 2 * k, 224 - h), kWhite) << "step " << k;
  }
  EXPECT_EQ(frame.at(56, 24), kWhite);
  for (int x = 20; x < 220; ++x) EXPECT_NE(frame.at(x, 23), kWhite) << x;
  for (int y = 24; y < 224; ++y) {
    for (int x = 20; x < 220; ++x) ASSERT_NE(frame.at(x, y), kBlack) << x << ", " << y;
  }
  for (int y = 24; y <= 222; y += 2) EXPECT_EQ(frame.at(44, y), kGrey) << y;
  EXPECT_EQ(frame.at(44, 25), kBackground);

  EXPECT_TRUE(HasText(frame, 26, 240, "12:15: 20 g"));
  EXPECT_TRUE(AllOf(frame, {1, 244, 9, 252}, kDeleteIcon));
  EXPECT_TRUE(AllOf(frame, {9, 244, 17, 252}, kEditIcon));
  EXPECT_TRUE(AllOf(frame, {17, 244, 25, 252}, kMealIcon));
  EXPECT_TRUE(AllOf(frame, {0, 253, 160, 300}, kBackground));  // one row only

  EXPECT_TRUE(HasText(frame, 180, 245, "12:00"));
  EXPECT_TRUE(HasText(frame, 180, 267, "10 g."));
  EXPECT_TRUE(AllOf(frame, {205, 240, 237, 272}, kPlateIcon));
  EXPECT_TRUE(HasText(frame, 73, 6, "70 kg"));
  EXPECT_TRUE(AllOf(frame, {0, 0, 30, 23}, kMaleSelected));
}

TEST_F(RenderTest, ThreeDrinksFromEight) {
  MakeArtwork();
  Picture frame = Frame(kWoman60, kThreeFromEight);
  ASSERT_EQ(app->peak, 2119);

  std::vector<int> lines;
  std::vector<Text> labels;
  for (int k = 0; k <= 21; ++k) lines.push_back(224 - (k * 20000) / 2119);
  for (int k = 0; k <= 20; ++k) labels.push_back({0, 214 - (k * 20000) / 2119, "0.0", 1});
  for (int k = 0; k <= 20; ++k)
    labels[k].text = std::to_string(k / 10) + "." + std::to_string(k % 10);
  ASSERT_EQ(lines.back(), 26);
  EXPECT_EQ(Column219(frame), ExpectedColumn(176, lines));             // 22 lines, band to row 176
  EXPECT_TRUE(SameRegion(frame, Expected(labels), {0, 24, 20, 226}));  // 2.1 would be on row 16
  EXPECT_TRUE(SameRegion(frame,
                         Expected(HourLabels({"20:00", "21:00", "22:00", "23:00", "24:00", "1:00",
                                              "2:00", "3:00", "4:00"})),
                         {0, 226, kW, 240}));

  for (int k = 0; k < kCurveSteps; ++k) {
    const uint16_t colour = k >= 6 && k <= 85 ? kBlack : kWhite;
    EXPECT_EQ(frame.at(20 + 2 * k, 224 - app->heights[k]), colour) << "step " << k;
  }
  EXPECT_EQ(frame.at(20 + 2 * 21, 24), kBlack);  // the peak

  const char* rows[] = {"20:00: 30 g", "20:30: 30 g", "21:00: 30 g"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(rows[i]);
    EXPECT_TRUE(HasText(frame, 26, 240 + 9 * i, rows[i], 9));
    EXPECT_TRUE(AllOf(frame, {1, 244 + 9 * i, 9, 252 + 9 * i}, kDeleteIcon));
    EXPECT_TRUE(AllOf(frame, {17, 244 + 9 * i, 25, 252 + 9 * i}, kBackground));  // no fork
  }
  EXPECT_TRUE(AllOf(frame, {0, 0, 30, 23}, kFemaleSelected));
}

TEST_F(RenderTest, BandAndHourLabelEdges) {
  MakeArtwork();
  {
    SCOPED_TRACE("a peak of 501: the band is row 24 alone");
    Picture frame = Frame({1, 42}, {{600, 20, 1}});
    ASSERT_EQ(app->peak, 501);
    EXPECT_EQ(frame.at(219, 24), kRed);
    for (int y = 25; y <= 224; ++y) EXPECT_NE(frame.at(219, y), kRed) << y;
  }
  {
    SCOPED_TRACE("a peak of 500: no band");
    Picture frame = Frame({1, 40}, {{600, 15, 0}});
    ASSERT_EQ(app->peak, 500);
    for (int y = 24; y <= 224; ++y) EXPECT_NE(frame.at(219, y), kRed) << y;
  }
  struct Hours {
    int32_t first;
    std::vector<std::string> labels;
  };
  const Hours cases[] = {
      {960, {"16:00", "17:00", "18:00", "19:00", "20:00", "21:00", "22:00", "23:00", "24:00"}},
      {961, {"16:01", "17:01", "18:01", "19:01", "20:01", "21:01", "22:01", "23:01", "0:01"}},
      {1450, {"0:10", "1:10", "2:10", "3:10", "4:10", "5:10", "6:10", "7:10", "8:10"}},
  };
  for (const Hours& c : cases) {
    SCOPED_TRACE(c.first);
    Picture frame = Frame(kMan70, {{c.first, 20, 1}});
    EXPECT_TRUE(SameRegion(frame, Expected(HourLabels(c.labels)), {0, 226, kW, 240}));
  }
}

TEST_F(RenderTest, ListRowsInTwoColumns) {
  MakeArtwork();
  std::vector<DrinkEntry> drinks;
  for (int i = 0; i < kMaxDrinks; ++i) drinks.push_back({600 + 15 * i, 10 + i, i == 3 ? 2 : 1});

  for (size_t count : {size_t(1), size_t(9), size_t(16)}) {
    SCOPED_TRACE(count);
    Picture frame = Frame(kMan70, {drinks.begin(), drinks.begin() + count});
    for (size_t i = 0; i < count; ++i) {
      SCOPED_TRACE(i);
      const int x = 1 + 80 * int(i / 8);
      const int y = 240 + 9 * int(i % 8);
      const int shown = std::min(9, 310 - y);  // the eighth row runs under the footer
      const int icons = std::min(8, 306 - y);
      char text[32];
      std::snprintf(text, sizeof text, "%d:%02d: %d g", drinks[i].timeMinutes / 60,
                    drinks[i].timeMinutes % 60, drinks[i].grams);
      EXPECT_TRUE(HasText(frame, x + 25, y, text, shown));
      EXPECT_TRUE(AllOf(frame, {x, y + 4, x + 8, y + 4 + icons}, kDeleteIcon));
      EXPECT_TRUE(AllOf(frame, {x + 8, y + 4, x + 16, y + 4 + icons}, kEditIcon));
      EXPECT_TRUE(
          AllOf(frame, {x + 16, y + 4, x + 24, y + 4 + icons}, i == 3 ? kBackground : kMealIcon));
    }
    if (count == 9) {
      EXPECT_TRUE(AllOf(frame, {81, 253, 160, 300}, kBackground));
    }
  }
}

// The eighth row of each list column runs into the footer's box, which is
// drawn after the list: its border covers the row, its half-transparent
// fill lies over the icons and the text.
TEST_F(RenderTest, TheEighthRowOfEachColumnLiesUnderTheFooter) {
  MakeArtwork();
  std::vector<DrinkEntry> drinks;
  for (int i = 0; i < kMaxDrinks; ++i) drinks.push_back({600 + 15 * i, 10 + i, 1});
  Picture frame = Frame(kMan70, drinks);

  const std::u16string caption = u"Visit tipsograph.example.org";
  LONG w = 0;
  screen.DrawTextW(0, 0, caption.c_str(), (COLORREF)0, GDDRAWTEXT_CALCWIDTH, nullptr, &w);
  ASSERT_GT(w + 8, 81 + 24);  // the box reaches over both columns' icons

  // The last rows of both columns and the footer on the background, in
  // either order.
  auto draw = [&](bool footerLast) {
    CGapiSurface scratch;
    EXPECT_GE(scratch.CreateSurface(kW, kH), 0);
    Paint(scratch, {0, 0, kW, kH}, kBackground);
    auto footer = [&] { app->DrawCaptionBox(&scratch, 312, caption.c_str(), (COLORREF)0xAA3C5A); };
    if (!footerLast) footer();
    // The rows above the eighth ones reach into its first rows.
    for (int i : {6, 7, 14, 15}) {
      const int x = 1 + 80 * (i / 8);
      const int y = 240 + 9 * (i % 8);
      char text[32];
      std::snprintf(text, sizeof text, "%d:%02d: %d g", drinks[i].timeMinutes / 60,
                    drinks[i].timeMinutes % 60, drinks[i].grams);
      std::u16string t = Wide(text);
      scratch.DrawTextW(x + 25, y, t.c_str(), &app->font, GDDRAWTEXT_LEFT, nullptr, nullptr);
      scratch.BltFast(x, y + 4, &app->sprites, &kSpriteDelete, GDBLTFAST_KEYSRC, nullptr);
      scratch.BltFast(x + 8, y + 4, &app->sprites, &kSpriteEdit, GDBLTFAST_KEYSRC, nullptr);
      scratch.BltFast(x + 16, y + 4, &app->sprites, &kSpriteMeal, GDBLTFAST_KEYSRC, nullptr);
    }
    if (footerLast) footer();
    return Read(scratch);
  };
  const RECT rows = {0, 303, 160, kH};
  const Picture footerLast = draw(true);
  ASSERT_FALSE(SameRegion(footerLast, draw(false), rows));  // the order shows
  EXPECT_TRUE(SameRegion(frame, footerLast, rows));
  for (int x : {1, 81}) {
    EXPECT_TRUE(AllOf(frame, {x, 307, x + 8, 310}, kDeleteIcon));  // above the box
    EXPECT_TRUE(AllOf(frame, {x, 310, x + 24, 311}, kBlack));      // the box's top border
    EXPECT_NE(frame.at(x, 311), kDeleteIcon);                      // the fill over the icon
  }
}

// A log that peaks above 20000 mg/L puts several concentration lines on one
// row; each row then shows the first of them, line and label. Reached from
// the controls at ordinary weights: four drinks of 200 g within an hour
// peak at 20050 mg/L for a woman of 60 kg and at 30150 for one of 40 kg,
// where most rows hold two lines and a label of any other line shows.
TEST_F(RenderTest, LinesAboveTwentyGramsALitreOnePerRow) {
  MakeArtwork();
  const std::vector<DrinkEntry> fourBig = {
      {600, 200, 0}, {615, 200, 0}, {630, 200, 0}, {645, 200, 0}};
  for (int32_t weight : {60, 40}) {
    SCOPED_TRACE(weight);
    Picture frame = Frame({0, weight}, fourBig);
    const int64_t peak = app->peak;
    ASSERT_GT(peak, 20000);

    // Every line k from 0 to peak / 100 at its height, the first on each row.
    std::vector<int> lineRows;
    std::vector<Text> labels;
    int64_t lastHeight = -1;
    for (int64_t k = 0; k <= peak / 100; ++k) {
      const int64_t h = (k * 20000) / peak;
      if (h >= 200) break;
      if (h == lastHeight) continue;
      lastHeight = h;
      if (224 - h > 24) lineRows.push_back(int(224 - h));
      if (214 - h > 24) {
        labels.push_back(
            {0, int(214 - h), std::to_string(k / 10) + "." + std::to_string(k % 10), 1});
      }
    }
    ASSERT_EQ(lineRows.size(), 200u);  // rows 224 up to 25, every one
    ASSERT_EQ(labels.size(), 190u);
    EXPECT_EQ(labels[1].text, "0." + std::to_string((peak + 19999) / 20000));  // row 1's first

    const int bandBottom = 223 - int(100000 / peak);
    EXPECT_EQ(Column219(frame), ExpectedColumn(bandBottom, lineRows));
    EXPECT_TRUE(SameRegion(frame, Expected(labels), {0, 24, 20, 226}));
  }
}

// The joins between neighbouring steps: one pixel on the earlier step's row
// when the rows are equal or next to each other, else the rows between.
TEST_F(RenderTest, CurveJoins) {
  MakeArtwork();
  struct Join {
    const char* name;
    Person person;
    std::vector<DrinkEntry> drinks;
    int step;
    int fromRow, toRow;
    std::vector<int> joinRows;
  };
  const Join joins[] = {
      {"level", {0, 70}, {{600, 1, 1}}, 10, 124, 124, {124}},
      {"one row down", {0, 40}, {{600, 22, 0}}, 54, 114, 115, {114}},
      {"one row up", {0, 60}, {{600, 100, 0}, {630, 4, 0}}, 11, 26, 25, {26}},
      {"four rows down", {0, 40}, {{600, 9, 0}}, 11, 30, 34, {31, 32, 33}},
      {"four rows up", {0, 60}, {{600, 100, 0}, {675, 19, 0}}, 17, 50, 46, {47, 48, 49}},
  };
  for (const Join& j : joins) {
    SCOPED_TRACE(j.name);
    Picture frame = Frame(j.person, j.drinks);
    ASSERT_EQ(224 - app->heights[j.step - 1], j.fromRow);
    ASSERT_EQ(224 - app->heights[j.step], j.toRow);
    const uint16_t colour = app->samples[j.step] <= 500 ? kWhite : kBlack;
    const int x = 19 + 2 * j.step;
    for (int y = std::min(j.fromRow, j.toRow) - 3; y <= std::max(j.fromRow, j.toRow) + 3; ++y) {
      const bool join = std::find(j.joinRows.begin(), j.joinRows.end(), y) != j.joinRows.end();
      EXPECT_EQ(frame.at(x, y) == colour, join) << "row " << y;
    }
  }
}

TEST_F(RenderTest, NoDrinks) {
  MakeArtwork();
  app->editTime = 1450;
  app->editGrams = 0;
  Picture frame = Frame({0, 0}, {});
  EXPECT_TRUE(AllOf(frame, {0, 23, kW, 240}, kBackground));    // chart, labels and hours
  EXPECT_TRUE(AllOf(frame, {0, 240, 160, 300}, kBackground));  // list
  EXPECT_TRUE(AllOf(frame, {0, 0, 30, 23}, kFemaleSelected));
  EXPECT_TRUE(HasText(frame, 180, 245, "24:10"));
  EXPECT_TRUE(HasText(frame, 180, 267, "0 g."));
  EXPECT_TRUE(AllOf(frame, {205, 240, 237, 272}, kPlateIcon));
  EXPECT_TRUE(HasText(frame, 73, 6, "0 kg"));

  app->editWithMeal = 0;
  frame = Frame({0, 0}, {});
  EXPECT_TRUE(AllOf(frame, {205, 240, 237, 272}, kBackground));
}

TEST_F(RenderTest, FooterCaptionBox) {
  MakeArtwork();
  Picture frame = Frame({1, 70}, {});
  const std::u16string caption = u"Visit tipsograph.example.org";
  LONG w = 0;
  screen.DrawTextW(0, 0, caption.c_str(), (COLORREF)0, GDDRAWTEXT_CALCWIDTH, nullptr, &w);
  ASSERT_GT(w, 0);

  // What the fill and the text look like on this background.
  CGapiSurface scratch;
  ASSERT_GE(scratch.CreateSurface(kW, kH), 0);
  Paint(scratch, {0, 0, kW, kH}, kBackground);
  const GDFILLRECTFX half = {128};
  RECT box = {0, 311, w + 8, 320};
  scratch.FillRect(&box, (COLORREF)0xAA3C5A, GDFILLRECT_OPACITY, &half);
  const uint16_t fill = Read(scratch).at(0, 311);
  ASSERT_NE(fill, kBackground);
  scratch.DrawTextW(5, 312, caption.c_str(), (COLORREF)0xFFFFFF, GDDRAWTEXT_SYSTEMFONT, nullptr,
                    nullptr);
  const Picture expected = Read(scratch);

  EXPECT_TRUE(AllOf(frame, {0, 309, w + 10, 310}, kBackground));
  EXPECT_TRUE(AllOf(frame, {0, 310, w + 8, 311}, kBlack));      // top border
  EXPECT_TRUE(AllOf(frame, {w + 8, 311, w + 9, 320}, kBlack));  // right border
  EXPECT_TRUE(AllOf(frame, {w + 9, 309, w + 12, 320}, kBackground));
  EXPECT_TRUE(AllOf(frame, {0, 311, 5, 320}, fill));               // left of the text
  EXPECT_TRUE(SameRegion(frame, expected, {0, 311, w + 8, 320}));  // fill and text
  int textPixels = 0;
  for (int y = 312; y < 320; ++y) {
    for (int x = 5; x < w + 5; ++x) textPixels += frame.at(x, y) == kWhite;
  }
  EXPECT_GT(textPixels, 20);
}

TEST_F(RenderTest, GetBufferFailingEndsTheFrameAfterTheBand) {
  MakeArtwork();
  SetLog(kWoman60, kThreeFromEight);
  GDBUFFERDESC held{};
  ASSERT_GE(screen.GetBuffer(&held), 0);  // a lock that makes the frame's fail
  EXPECT_EQ(app->OnFrame(&screen, 0), GDERR_LOCKED);
  screen.ReleaseBuffer();
  Picture frame = Read(screen);
  EXPECT_EQ(Column219(frame), ExpectedColumn(176, {}));  // band, no lines
  EXPECT_TRUE(AllOf(frame, {0, 0, 30, 23}, kFemaleSelected));
  EXPECT_TRUE(AllOf(frame, {0, 225, kW, kH}, kBackground));  // no labels, list, editor, footer
}

// Taps change the log under its lock while frames are drawn: every frame
// works from its own copy (ThreadSanitizer watches this one).
TEST_F(RenderTest, FramesWhileTheLogChanges) {
  MakeArtwork();
  SetLog(kMan70, kDefaultDrink);
  std::thread taps([&] {
    for (int i = 0; i < 2000; ++i) {
      std::lock_guard<std::mutex> hold(app->logLock);
      if (app->drinkCount < kMaxDrinks) {
        app->drinks[app->drinkCount] = {app->editTime, 20 + i % 50, i % 2};
        ++app->drinkCount;
      } else {
        app->drinkCount = 1;
      }
      app->weightKg = 40 + i % 100;
      app->editTime = (app->editTime + 15) % 1440;
    }
  });
  for (int frame = 0; frame < 200; ++frame) {
    ASSERT_EQ(app->OnFrame(&screen, 0), 0);
    ASSERT_GE(app->frameLog.drinkCount, 1);
  }
  taps.join();
}

// Memory laid out as a rotated or mirrored panel, guarded on both sides.
class GuardedSurface {
 public:
  static constexpr uint16_t kCanary = 0x5A5A;
  static constexpr size_t kGuard = 4096;

  GuardedSurface(int w, int h, int xStep, int yStep)
      : memory_(size_t(w) * h + 2 * kGuard, kCanary) {
    // Offset of (0, 0) so that every pixel lies in the block.
    ptrdiff_t origin = 0;
    if (xStep < 0) origin += ptrdiff_t(-xStep) * (w - 1);
    if (yStep < 0) origin += ptrdiff_t(-yStep) * (h - 1);
    kit::ResetSurface(surface);
    kit::AttachMemory(surface, memory_.data() + kGuard + origin, DWORD(w), DWORD(h),
                      LONG(2 * xStep), LONG(2 * yStep));
  }
  bool GuardsIntact() const {
    for (size_t i = 0; i < kGuard; ++i) {
      if (memory_[i] != kCanary || memory_[memory_.size() - 1 - i] != kCanary) return false;
    }
    return true;
  }
  void Fill(uint16_t colour) {
    std::fill(memory_.begin() + kGuard, memory_.end() - kGuard, colour);
  }

  CGapiSurface surface;

 private:
  std::vector<uint16_t> memory_;
};

struct Layout {
  const char* name;
  int xStep, yStep;  // in pixels
};
const Layout kLayouts[] = {
    {"plain", 1, kW},    {"mirrored", -1, kW},     {"upside down", -1, -kW},
    {"rotated", kH, -1}, {"rotated back", -kH, 1},
};

TEST_F(RenderTest, RotatedBackBuffersShowTheSameFrame) {
  MakeArtwork();
  Picture plain = Frame(kWoman60, kThreeFromEight);
  for (const Layout& layout : kLayouts) {
    SCOPED_TRACE(layout.name);
    GuardedSurface back(kW, kH, layout.xStep, layout.yStep);
    ASSERT_EQ(back.surface.GetWidth(), DWORD(kW));
    EXPECT_EQ(app->OnFrame(&back.surface, 0), 0);
    EXPECT_TRUE(back.GuardsIntact());
    EXPECT_TRUE(SameRegion(Read(back.surface), plain, {0, 0, kW, kH}));
  }
}

// Any stored log, on any layout, even on a surface smaller than the chart:
// nothing is written outside the buffer, and with no artwork to draw (every
// image empty) nothing outside the chart but the footer.
TEST_F(RenderTest, AnyStoredLogStaysInsideTheChart) {
  std::mt19937 random(1234);
  const int32_t kHostile[] = {INT32_MIN, -1000000, -1,   0,          1,        9,
                              500,       501,      1440, 2000000000, INT32_MAX};
  auto field = [&]() -> int32_t {
    switch (random() % 3) {
      case 0:
        return kHostile[random() % std::size(kHostile)];
      case 1:
        return int32_t(random());
      default:
        return std::uniform_int_distribution<int32_t>(-50, 1500)(random);
    }
  };
  constexpr uint16_t kUntouched = 0x1234;
  for (int round = 0; round < 400; ++round) {
    const Layout& layout = kLayouts[random() % std::size(kLayouts)];
    const bool small = round % 10 == 9;
    const int w = small ? 100 : kW;
    const int h = small ? 150 : kH;
    const int xStep = std::abs(layout.xStep) == 1 ? layout.xStep : (layout.xStep > 0 ? h : -h);
    const int yStep = std::abs(layout.yStep) == 1 ? layout.yStep : (layout.yStep > 0 ? w : -w);
    GuardedSurface back(w, h, xStep, yStep);
    back.Fill(kUntouched);
    app->sex = field();
    app->weightKg = random() % 2 ? std::uniform_int_distribution<int32_t>(-1, 5)(random) : field();
    app->drinkCount = int32_t(random() % (kMaxDrinks + 1));
    for (DrinkEntry& drink : app->drinks) drink = {field(), field(), field()};
    app->editTime = field();
    app->editGrams = field();
    app->editWithMeal = field();

    SCOPED_TRACE(::testing::Message()
                 << "round " << round << " " << layout.name << (small ? " small" : ""));
    ASSERT_EQ(app->OnFrame(&back.surface, 0), 0);
    ASSERT_TRUE(back.GuardsIntact());
    const Picture p = Read(back.surface);
    for (int y = 0; y < p.h; ++y) {
      for (int x = 0; x < p.w; ++x) {
        const bool chart = x >= 20 && x < 220 && y >= 24 && y <= 224;
        const bool footer = y >= h - 10;
        if (!chart && !footer) {
          ASSERT_EQ(p.at(x, y), kUntouched) << x << ", " << y;
        }
      }
    }
  }
}

}  // namespace
