// Text: the bitmap font built from a strip's marks, left-aligned and centred
// text to the pixel, measuring, and the kit's own font in a colour.
#include <gtest/gtest.h>

#include <climits>
#include <random>

#include "kit/system_font.h"
#include "kit_fixtures.h"

namespace kittest {
namespace {

constexpr int kCell = 6;  // the width of each run, and so of each cell

// Each test gets a font with a cell for every code from 32 to 127, loaded from a GIF resource.
// Expected() is an independent model of the drawing, to compare with what the kit puts on the
// surface.
class BitmapText : public ::testing::Test {
 protected:
  void SetUp() override {
    strip_ = MakeFontStrip(96, kCell);
    res_.Add(123, EncodeGif(strip_.picture));
    // The strip must be loaded before CreateFont, which reads the marks and the cells' pixels from
    // it. ASSERT ends the set-up here, so that a strip that fails to load is not reported as a
    // font error.
    ASSERT_EQ(font_.CreateSurface(res_.Instance(), 123, u"GIF"), S_OK);
    font_.SetColorKey(0xFF00FF);
    ASSERT_EQ(font_.CreateFont(0, nullptr), S_OK);
  }
  // What text drawn at (x, y), its first cell's left at startX, puts on
  // the surface pixel (px, py), over a black ground.
  uint16_t Expected(const std::u16string& text, int startX, int y, int px, int py) {
    // Walks the cells from the left until one covers px. For "0:5" at startX 3, px 10 is column 7
    // of the first cell, so it is passed over; cx becomes 9 and px is column 1 of the colon.
    int cx = startX;
    for (char16_t c : text) {
      // A code outside 32 to 127 neither lights a pixel nor moves cx, so the next character takes
      // its place.
      if (c >= 32 && c <= 127) {
        int col = px - cx, row = py - y + 1;  // the cell's row 0 is not drawn
        if (col >= 0 && col < kCell && row >= 1 && row < kStripHeight &&
            StripGlyphLit(c, col, row) && c != 32) {
          return 0xFFFF;
        }
        // A space gets here too: it lights nothing but still takes up a cell.
        cx += kCell;
      }
    }
    return 0;
  }
  FontStrip strip_;
  Resources res_;
  CGapiBitmapFont font_;
};

TEST_F(BitmapText, LeftAlignedAndCentredTextToThePixel) {
  struct Case {
    LONG x, y;
    DWORD flags;
    std::u16string text;
    int startX;
  };
  // Centring puts half the text's width to the left of x. "12:15" is 5 cells or 30 pixels wide, so
  // it starts 15 before x; "1:0" is 18 wide and starts 9 before.
  const Case cases[] = {
      {3, 2, GDDRAWTEXT_LEFT, u"0:5", 3},
      {0, 0, 0, u"Ab~", 0},  // no alignment: left
      {30, 4, GDDRAWTEXT_CENTER, u"12:15", 30 - 15},
      {30, 4, GDDRAWTEXT_CENTER, u"1:0", 30 - 9},
      {-4, -3, GDDRAWTEXT_LEFT, u"xyz", -4},        // cut at the top-left
      {50, 10, GDDRAWTEXT_LEFT, u"wide text", 50},  // cut at the right and bottom
  };
  for (const Case& c : cases) {
    for (Layout layout : {Layout::Plain, Layout::ThreeQuarter}) {
      GuardedSurface g(64, 20, layout);
      // Starts at a value no text can have, so a call that leaves the width unwritten is noticed.
      LONG width = -1;
      ASSERT_EQ(g.surface().DrawTextW(c.x, c.y, c.text.c_str(), &font_, c.flags, nullptr, &width),
                S_OK);
      // The width is that of the whole text, cut or not: "wide text" is 54 pixels, though only 14
      // of its columns fit between x 50 and the edge at 64.
      EXPECT_EQ(width, LONG(c.text.size() * kCell));
      EXPECT_TRUE(PixelsAre(g.surface(),
                            [&](int x, int y) { return Expected(c.text, c.startX, c.y, x, y); }))
          << Name(layout) << " at " << c.x << "," << c.y;
      EXPECT_TRUE(g.CanaryIntact());
    }
  }
}

TEST_F(BitmapText, UnknownCharactersDrawNothingAndTakeNoRoom) {
  CGapiSurface s;
  ASSERT_EQ(s.CreateSurface(40, 16), S_OK);
  LONG width = 0;
  // The codes 0x1f and 0x80 lie just outside either end of the font's range. The literal is split
  // before B because a hex escape takes in every hex digit that follows, and B is one.
  ASSERT_EQ(s.DrawTextW(0, 0,
                        u"A\x1f\x80\xe9"
                        u"B",
                        &font_, 1, nullptr, &width),
            S_OK);
  EXPECT_EQ(width, 2 * kCell);
  EXPECT_TRUE(PixelsAre(s, [&](int x, int y) { return Expected(u"AB", 0, 0, x, y); }));
}

TEST_F(BitmapText, MeasuringDrawsNothing) {
  CGapiSurface s;
  ASSERT_EQ(s.CreateSurface(40, 16), S_OK);
  LONG width = 0;
  // The surface is black from its creation, so any ink left by measuring would fail the check
  // below.
  ASSERT_EQ(s.DrawTextW(0, 0, u"ABC", &font_, GDDRAWTEXT_CALCWIDTH, nullptr, &width), S_OK);
  EXPECT_EQ(width, 3 * kCell);
  EXPECT_TRUE(PixelsAre(s, [](int, int) { return uint16_t(0); }));
}

TEST_F(BitmapText, BadArgumentsAreRefused) {
  CGapiSurface s;
  ASSERT_EQ(s.CreateSurface(4, 4), S_OK);
  // Not zero, so that the check after the call shows that a refused call clears the width.
  LONG width = 99;
  EXPECT_LT(s.DrawTextW(0, 0, nullptr, &font_, 1, nullptr, &width), 0);
  EXPECT_EQ(width, 0);
  // The cast gives the null pointer the bitmap font's type, so this is the form that takes a font
  // and not the one that takes a colour.
  EXPECT_LT(s.DrawTextW(0, 0, u"A", static_cast<CGapiBitmapFont*>(nullptr), 1, nullptr, nullptr),
            0);
  // This font has neither a strip nor cells, as CreateSurface and CreateFont were not called on
  // it.
  CGapiBitmapFont unbuilt;
  EXPECT_LT(s.DrawTextW(0, 0, u"A", &unbuilt, 1, nullptr, nullptr), 0);
}

TEST(BitmapFont, CellsFromTheRunsOfTheTopRow) {
  // Runs of widths 2, 3 and 1 separated by one magenta column: codes 32, 33
  // and 34; everything else has no cell.
  GifPicture picture;
  picture.width = 9;
  picture.height = 3;
  picture.palette = {{255, 0, 255}, {255, 255, 255}, {0, 255, 0}};
  picture.indices = {1, 1, 0, 1, 1, 1, 0, 1, 0,  // marks
                     2, 2, 2, 2, 2, 2, 2, 2, 2,  // glyph rows: green
                     0, 2, 0, 2, 0, 2, 0, 2, 0};
  Resources res;
  res.Add(1, EncodeGif(picture));
  CGapiBitmapFont font;
  ASSERT_EQ(font.CreateSurface(res.Instance(), 1, u"GIF"), S_OK);
  // No colour key was set, yet the magenta in the strip's bottom row must still be left out: the
  // check below wants black there.
  ASSERT_EQ(font.CreateFont(0, nullptr), S_OK);
  CGapiSurface s;
  ASSERT_EQ(s.CreateSurface(10, 3), S_OK);
  LONG width = 0;
  // Each cell as its run shows it: '"' is strip column 7, '!' columns 3
  // to 5, ' ' columns 0 and 1; strip rows 1 and 2 land on rows 0 and 1.
  ASSERT_EQ(s.DrawTextW(0, 0, u"\"! #", &font, 1, nullptr, &width), S_OK);
  EXPECT_EQ(width, 1 + 3 + 2);
  // Gives the strip column that each surface column shows, in the order of the text: one column
  // for '"', three for '!' and two for the space.
  const int stripColumn[] = {7, 3, 4, 5, 0, 1};
  EXPECT_TRUE(PixelsAre(s, [&](int x, int y) -> uint16_t {
    if (x >= 6 || y == 2) return 0;
    int sx = stripColumn[x];
    // Strip row 1 is green throughout and row 2 only in its odd columns. The space's cell holds
    // ink here and is drawn like the others: a space is blank only if the strip leaves it so.
    return y == 0 || sx % 2 == 1 ? 0x07E0 : 0;
  }));
}

TEST(BitmapFont, NoMarksOrNoImageFails) {
  CGapiBitmapFont empty;
  EXPECT_LT(empty.CreateFont(0, nullptr), 0);
  CGapiBitmapFont blank;
  // This one has pixels, but its top row is all black and so holds no marks to make cells from.
  ASSERT_EQ(blank.CreateSurface(20, 5), S_OK);
  EXPECT_LT(blank.CreateFont(0, nullptr), 0);
  CGapiSurface s;
  ASSERT_EQ(s.CreateSurface(4, 4), S_OK);
  // After a failed CreateFont the font stays unusable, and drawing with it reports an error.
  EXPECT_LT(s.DrawTextW(0, 0, u"A", &blank, 1, nullptr, nullptr), 0);
}

// The cells' pixels are read when the font is made: a strip replaced
// afterwards (here by one whose cells lie short of the old marks) changes
// nothing of the text and is never read past its edge.
TEST(BitmapFont, ReplacedStripLeavesTheFontAsItWasMade) {
  // '~' is the last cell but one of the wide strip, so reading its old place in the narrow strip
  // would run far past that strip's edge.
  FontStrip wide = MakeFontStrip(96, kCell), narrow = MakeFontStrip(3, kCell);
  Resources res;
  res.Add(1, EncodeGif(wide.picture));
  res.Add(2, EncodeGif(narrow.picture));
  CGapiBitmapFont font;
  ASSERT_EQ(font.CreateSurface(res.Instance(), 1, u"GIF"), S_OK);
  ASSERT_EQ(font.CreateFont(0, nullptr), S_OK);
  GuardedSurface before(200, 16, Layout::Plain), after(200, 16, Layout::Plain);
  EXPECT_EQ(before.surface().DrawTextW(0, 0, u"A~~~", &font, 1, nullptr, nullptr), S_OK);
  // CreateFont is not called again after this, so the text below can come only from the pixels
  // taken from the first strip.
  ASSERT_EQ(font.CreateSurface(res.Instance(), 2, u"GIF"), S_OK);
  EXPECT_EQ(after.surface().DrawTextW(0, 0, u"A~~~", &font, 1, nullptr, nullptr), S_OK);
  EXPECT_TRUE(PixelsAre(after.surface(), [&](int x, int y) { return before.At(x, y); }));
  // Two blank surfaces would also compare equal, so at least one pixel must have been drawn.
  int drawn = 0;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 200; ++x) drawn += before.At(x, y) != 0;
  }
  EXPECT_GT(drawn, 0);
  EXPECT_TRUE(after.CanaryIntact());
}

TEST(SystemText, MeasuresFromFirstToLastColumnAndDrawsWithinEightRows) {
  for (const std::u16string& text :
       {std::u16string(u"Visit www.example.org"), std::u16string(u"gjpqy|_"), std::u16string(u"A"),
        std::u16string(u" ")}) {
    CGapiSurface s;
    ASSERT_EQ(s.CreateSurface(200, 20), S_OK);
    LONG width = -1;
    // A plain 0 could also be taken as a null font pointer; the COLORREF type selects the form
    // that draws with the kit's own font.
    ASSERT_EQ(s.DrawTextW(0, 0, text.c_str(), COLORREF(0), GDDRAWTEXT_CALCWIDTH, nullptr, &width),
              S_OK);
    EXPECT_TRUE(PixelsAre(s, [](int, int) { return uint16_t(0); })) << "measuring drew";
    // Drawn away from the corner, so that ink to the left of x or above y would land on the
    // surface and be seen.
    ASSERT_EQ(s.DrawTextW(5, 6, text.c_str(), 0xFFFFFF, GDDRAWTEXT_SYSTEMFONT, nullptr, nullptr),
              S_OK);
    int minX = INT_MAX, maxX = -1, minY = INT_MAX, maxY = -1;
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 200; ++x) {
        if (PixelOf(s, x, y) == 0) continue;
        // Only the full colour may appear: glyph edges are not blended with the ground.
        EXPECT_EQ(PixelOf(s, x, y), 0xFFFF);
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
      }
    }
    // A space has no ink to find an extent from, so it has a fixed width of 3 and the checks below
    // do not apply.
    if (text == u" ") {
      EXPECT_EQ(maxX, -1);
      EXPECT_EQ(width, 3);
      continue;
    }
    EXPECT_EQ(minX, 5) << std::string(text.begin(), text.end());
    // The measured width ends at the last inked column, with no gap counted after the last
    // character.
    EXPECT_EQ(maxX - minX + 1, width);
    EXPECT_GE(minY, 6);
    EXPECT_LE(maxY, 6 + 7);
  }
}

TEST(SystemText, EveryPrintableCharacterHasAGlyphAndDescendersUseTheLastRow) {
  for (WCHAR c = 33; c <= 126; ++c) {
    const kit::SystemGlyph* g = kit::SystemGlyphFor(c);
    ASSERT_NE(g, nullptr);
    int lit = 0;
    // Counts rows that hold any ink, not pixels; one such row is enough to show the glyph is not
    // blank.
    for (uint8_t row : g->rows) lit += row != 0;
    EXPECT_GT(lit, 0) << char(c);
    EXPECT_GE(g->width, 1);
    EXPECT_LE(g->width, 5);
  }
  EXPECT_EQ(kit::SystemGlyphFor(31), nullptr);
  // This font ends at 126, while a bitmap font may have a cell for 127 as well.
  EXPECT_EQ(kit::SystemGlyphFor(127), nullptr);
  EXPECT_NE(kit::SystemGlyphFor('g')->rows[7], 0);
  EXPECT_EQ(kit::SystemGlyphFor('a')->rows[7], 0);
  // Distinct glyphs for the characters of the caption and the numbers.
  const char16_t* chars = u"0123456789.:/abcdefghijklmnopqrstuvwxyzVW";
  for (const char16_t* a = chars; *a; ++a) {
    // Starting after a compares each pair once and no character with itself.
    for (const char16_t* b = a + 1; *b; ++b) {
      const auto *ga = kit::SystemGlyphFor(*a), *gb = kit::SystemGlyphFor(*b);
      // Two glyphs with the same rows still count as distinct if their widths differ.
      EXPECT_FALSE(std::equal(ga->rows, ga->rows + 8, gb->rows) && ga->width == gb->width)
          << char(*a) << " and " << char(*b);
    }
  }
}

TEST(SystemText, NullTextAndHugePositions) {
  GuardedSurface g(30, 10, Layout::Half);
  LONG width = 5;
  EXPECT_LT(
      g.surface().DrawTextW(0, 0, nullptr, COLORREF(0), GDDRAWTEXT_SYSTEMFONT, nullptr, &width), 0);
  EXPECT_EQ(width, 0);
  // At INT_MAX, adding the text's width or height would overflow 32 bits. At (-7, -7) only the
  // last of the eight glyph rows is on the surface, and at (27, 5) only three columns are. Each
  // call must succeed and write nothing outside the surface.
  for (auto [x, y] : {std::pair<LONG, LONG>{INT_MIN, 0},
                      {INT_MAX, 0},
                      {0, INT_MIN},
                      {0, INT_MAX},
                      {-7, -7},
                      {27, 5}}) {
    EXPECT_EQ(
        g.surface().DrawTextW(x, y, u"Wide WWW", 0xFFFFFF, GDDRAWTEXT_SYSTEMFONT, nullptr, nullptr),
        S_OK);
  }
  EXPECT_TRUE(g.CanaryIntact());
}

// Random strips (cells 1 to 20 wide, ink of many colours, some of it the
// key) drawn over a random ground, left-aligned or centred, at positions
// across the surface's edges, in two memory layouts: each cell's pixels of
// neither the key nor magenta land at (start + column, y + row - 1), all
// else keeps the ground.
TEST(BitmapFont, RandomStripsDrawTheirCellsToThePixel) {
  // The fixed seed gives the same rounds on every run with the same standard library, so the round
  // number in a failure message is enough to repeat it.
  std::mt19937 rng(20261222);
  auto pick = [&rng](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
  for (int round = 0; round < 40; ++round) {
    // From 2 to 15 rows: the marks and at least one row of glyphs.
    const int rows = 2 + pick(14);
    std::vector<int> cells;
    int width = 0;
    for (int i = 0; i < 96; ++i) {
      cells.push_back(1 + pick(20));
      // The extra column is the magenta separator that follows each cell, the last one included.
      width += cells.back() + 1;
    }
    CGapiBitmapFont font;
    ASSERT_EQ(font.CreateSurface(DWORD(width), DWORD(rows)), S_OK);
    GDBUFFERDESC d{};
    ASSERT_EQ(font.GetBuffer(&d), S_OK);
    auto* p = static_cast<uint16_t*>(d.pBuffer);
    for (int x = 0, i = 0; i < 96; x += cells[size_t(i)] + 1, ++i) {
      // The bound is inclusive on purpose: the last step fills the separator column.
      for (int c = 0; c <= cells[size_t(i)]; ++c) {
        const bool inCell = c < cells[size_t(i)];
        p[x + c] = inCell ? 0xFFFF : kit::kMagenta565;
        for (int y = 1; y < rows; ++y) {
          const int roll = pick(8);
          // Of eight rolls, three give magenta, one the white of the marks, which must count as
          // ink down here, and four a colour below 0xF000, which can be neither of the two.
          p[y * width + x + c] = !inCell || roll < 3 ? kit::kMagenta565
                                 : roll == 3         ? 0xFFFF
                                                     : uint16_t(pick(0xF000));
        }
      }
    }
    ASSERT_EQ(font.ReleaseBuffer(), S_OK);
    font.SetColorKey(0xFF00FF);
    ASSERT_EQ(font.CreateFont(0, nullptr), S_OK);

    std::u16string text;
    for (int n = 1 + pick(12); n > 0; --n) text.push_back(char16_t(32 + pick(96)));
    // x runs from -20 to 69 and y from -10 to 29 on a surface of 64 by 24, so some texts are cut
    // at an edge and some miss it altogether.
    const LONG x = pick(90) - 20, y = pick(40) - 10;
    const DWORD flags = pick(2) ? GDDRAWTEXT_LEFT : GDDRAWTEXT_CENTER;
    // Starts as the ground; the loop further down writes the expected ink over it, so pixels the
    // text leaves alone are checked too.
    std::vector<uint16_t> want(64 * 24);
    for (uint16_t& ground : want) ground = uint16_t(pick(0x10000));
    GuardedSurface plain(64, 24, Layout::Plain), turned(64, 24, Layout::ThreeQuarter);
    for (GuardedSurface* g : {&plain, &turned}) {
      for (int py = 0; py < 24; ++py) {
        for (int px = 0; px < 64; ++px) g->Set(px, py, want[size_t(py * 64 + px)]);
      }
    }
    std::vector<int> left(96);
    // Running sum of the cells and their separators: cells 4 and 7 wide put the first three left
    // edges at 0, 5 and 13.
    for (int i = 1; i < 96; ++i) left[size_t(i)] = left[size_t(i - 1)] + cells[size_t(i - 1)] + 1;
    int64_t total = 0;
    for (char16_t c : text) total += cells[size_t(c - 32)];
    // Half of an odd width is rounded down: a text 15 wide centred on x 30 starts at 23. The
    // separators are not part of total, as cells are drawn edge to edge.
    int64_t cx = flags == GDDRAWTEXT_CENTER ? x - total / 2 : x;
    for (char16_t c : text) {
      const size_t i = size_t(c - 32);
      for (int r = 1; r < rows; ++r) {
        for (int col = 0; col < cells[i]; ++col) {
          const uint16_t ink = p[r * width + left[i] + col];
          const int64_t px = cx + col, py = int64_t(y) + r - 1;
          if (ink != kit::kMagenta565 && px >= 0 && px < 64 && py >= 0 && py < 24) {
            want[size_t(py * 64 + px)] = ink;
          }
        }
      }
      cx += cells[i];
    }
    for (GuardedSurface* g : {&plain, &turned}) {
      LONG drawn = 0;
      ASSERT_EQ(g->surface().DrawTextW(x, y, text.c_str(), &font, flags, nullptr, &drawn), S_OK);
      // The full width is reported even when part or all of the text lies off the surface.
      EXPECT_EQ(drawn, total);
      EXPECT_TRUE(
          PixelsAre(g->surface(), [&](int px, int py) { return want[size_t(py * 64 + px)]; }))
          << "round " << round << " at " << x << "," << y;
      EXPECT_TRUE(g->CanaryIntact());
    }
  }
}

}  // namespace
}  // namespace kittest
