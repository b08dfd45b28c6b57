// FillRect: opaque fills, opacity blending, the rectangle's right column and
// bottom row outside, and clipping.
#include <gtest/gtest.h>

#include <climits>

#include "kit_fixtures.h"

namespace kittest {
namespace {

// Fills small surfaces through FillRect and compares the pixels with what each test works out for
// itself. Colours go in as 0x00BBGGRR and are read back as 5-6-5, so 0x0000FF must show as 0xF800.
// Tests on a GuardedSurface also check the canary around the block, which shows a fill that strays
// past an edge; the others use a plain CreateSurface. Each test makes its own surfaces, so their
// order does not matter.
TEST(Fill, OpaqueFillLeavesRightColumnAndBottomRowOutside) {
  for (Layout layout : kLayouts) {
    GuardedSurface g(8, 6, layout);
    RECT r{2, 1, 5, 4};
    ASSERT_EQ(g.surface().FillRect(&r, 0x0000FF, 0, nullptr), S_OK);
    EXPECT_TRUE(PixelsAre(g.surface(), [](int x, int y) {
      return x >= 2 && x < 5 && y >= 1 && y < 4 ? uint16_t(0xF800) : uint16_t(0);
    })) << Name(layout);
    EXPECT_TRUE(g.CanaryIntact());
  }
}

TEST(Fill, RectanglesOutOfRangeAreClippedOrIgnored) {
  struct Case {
    RECT r;
    int left, top, right, bottom;  // what is filled
  };
  // The expected box is half open too, so 0, 0, 0, 0 matches no pixel. {-3, -3, 2, 2} keeps only
  // columns and rows 0 and 1, four pixels. With INT_MIN and INT_MAX as edges, right minus left
  // overflows an int unless the edges are clipped first.
  const Case cases[] = {
      {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, 0, 0, 8, 6},
      {{-3, -3, 2, 2}, 0, 0, 2, 2},
      {{6, 4, 100, 100}, 6, 4, 8, 6},
      {{5, 5, 5, 9}, 0, 0, 0, 0},   // empty
      {{5, 5, 2, 2}, 0, 0, 0, 0},   // inverted
      {{8, 0, 20, 6}, 0, 0, 0, 0},  // just right of it
      {{INT_MAX, INT_MAX, INT_MIN, INT_MIN}, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    GuardedSurface g(8, 6, Layout::Half);
    // The result is not checked here: for an empty or inverted rectangle only the untouched pixels
    // count.
    g.surface().FillRect(&c.r, 0xFFFFFF, 0, nullptr);
    EXPECT_TRUE(PixelsAre(g.surface(),
                          [&](int x, int y) {
                            return x >= c.left && x < c.right && y >= c.top && y < c.bottom
                                       ? uint16_t(0xFFFF)
                                       : uint16_t(0);
                          }))
        << c.r.left << "," << c.r.top << "," << c.r.right << "," << c.r.bottom;
    EXPECT_TRUE(g.CanaryIntact());
  }
}

TEST(Fill, NullRectangleFillsAll) {
  CGapiSurface s;
  ASSERT_EQ(s.CreateSurface(3, 2), S_OK);
  ASSERT_EQ(s.FillRect(nullptr, 0x00FF00, 0, nullptr), S_OK);
  EXPECT_TRUE(PixelsAre(s, [](int, int) { return uint16_t(0x07E0); }));
}

uint16_t Rgb565(int r5, int g6, int b5) {
  return uint16_t((r5 << 11) | (g6 << 5) | b5);
}

TEST(Fill, Opacity128BlendsEachChannelHalfAndHalf) {
  // Colour 0xAA3C5A (r 0x5A, g 0x3C, b 0xAA): 5-6-5 channels 11, 15, 21.
  struct Case {
    uint16_t below, want;
  };
  // Halves round down: over black, 11, 15 and 21 give 5, 7 and 10; over 20, 1, 0 the sums 31, 16
  // and 21 give 15, 8 and 10.
  const Case cases[] = {
      {Rgb565(0, 0, 0), Rgb565(5, 7, 10)},
      {Rgb565(31, 63, 31), Rgb565(21, 39, 26)},
      {Rgb565(11, 15, 21), Rgb565(11, 15, 21)},  // the same colour stays
      {Rgb565(20, 1, 0), Rgb565(15, 8, 10)},
  };
  for (Layout layout : kLayouts) {
    GuardedSurface g(4, 3, layout);
    for (int i = 0; i < 4; ++i) g.Set(i, 1, cases[i].below);
    GDFILLRECTFX fx{128};
    RECT r{0, 1, 4, 2};
    ASSERT_EQ(g.surface().FillRect(&r, 0xAA3C5A, GDFILLRECT_OPACITY, &fx), S_OK);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(g.At(i, 1), cases[i].want) << Name(layout) << " case " << i;
      EXPECT_EQ(g.At(i, 0), 0);
      EXPECT_EQ(g.At(i, 2), 0);
    }
    EXPECT_TRUE(g.CanaryIntact());
  }
}

TEST(Fill, OpacityEndsAreNothingAndOpaque) {
  CGapiSurface s;
  ASSERT_EQ(s.CreateSurface(2, 1), S_OK);
  s.FillRect(nullptr, 0x0000FF, 0, nullptr);
  for (DWORD opacity : {0u}) {
    GDFILLRECTFX fx{opacity};
    s.FillRect(nullptr, 0xFFFFFF, GDFILLRECT_OPACITY, &fx);
    EXPECT_EQ(PixelOf(s, 0, 0), 0xF800);
  }
  for (DWORD opacity : {255u, 1000u}) {
    // Back to red first, or white left by the previous opacity would let a fill that does nothing
    // pass.
    s.FillRect(nullptr, 0x0000FF, 0, nullptr);
    GDFILLRECTFX fx{opacity};
    s.FillRect(nullptr, 0xFFFFFF, GDFILLRECT_OPACITY, &fx);
    EXPECT_EQ(PixelOf(s, 1, 0), 0xFFFF) << opacity;
  }
  // The blend without its record is refused.
  EXPECT_LT(s.FillRect(nullptr, 0, GDFILLRECT_OPACITY, nullptr), 0);
  // Still white from the loop above; colour 0 would show as black had the refused call drawn.
  EXPECT_EQ(PixelOf(s, 0, 0), 0xFFFF);
}

}  // namespace
}  // namespace kittest
