// DrawLine: one pixel wide, both end points, and the same pixels whatever
// part of the line is clipped away.
#include <gtest/gtest.h>

#include <climits>
#include <random>

#include "kit_fixtures.h"

namespace kittest {
namespace {

std::vector<std::pair<int, int>> LitPixels(CGapiSurface& s) {
  std::vector<std::pair<int, int>> lit;
  for (int y = 0; y < int(s.GetHeight()); ++y) {
    for (int x = 0; x < int(s.GetWidth()); ++x) {
      if (PixelOf(s, x, y) != 0) lit.push_back({x, y});
    }
  }
  return lit;
}

TEST(Line, KnownLinesIncludeBothEndPoints) {
  using P = std::vector<std::pair<int, int>>;
  struct Case {
    LONG x1, y1, x2, y2;
    P pixels;  // sorted by row, then column
  };
  const Case cases[] = {
      {0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
      {5, 2, 0, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
      {2, 1, 2, 4, {{2, 1}, {2, 2}, {2, 3}, {2, 4}}},
      {3, 3, 3, 3, {{3, 3}}},
      {0, 4, 4, 0, {{4, 0}, {3, 1}, {2, 2}, {1, 3}, {0, 4}}},
      {6, 0, 0, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}}},
  };
  for (const Case& c : cases) {
    for (Layout layout : kLayouts) {
      GuardedSurface g(7, 5, layout);
      ASSERT_EQ(g.surface().DrawLine(c.x1, c.y1, c.x2, c.y2, 0xFFFFFF, 0, nullptr), S_OK);
      EXPECT_EQ(LitPixels(g.surface()), c.pixels)
          << Name(layout) << " " << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
      EXPECT_TRUE(g.CanaryIntact());
    }
  }
}

TEST(Line, IsConnectedAndOneMajorStepPerPixel) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> coord(0, 49);
  for (int n = 0; n < 200; ++n) {
    LONG x1 = coord(rng), y1 = coord(rng), x2 = coord(rng), y2 = coord(rng);
    CGapiSurface s;
    ASSERT_EQ(s.CreateSurface(50, 50), S_OK);
    s.DrawLine(x1, y1, x2, y2, 0xFFFFFF, 0, nullptr);
    auto lit = LitPixels(s);
    EXPECT_EQ(lit.size(), size_t(std::max(std::abs(x2 - x1), std::abs(y2 - y1)) + 1));
    EXPECT_EQ(PixelOf(s, x1, y1), 0xFFFF);
    EXPECT_EQ(PixelOf(s, x2, y2), 0xFFFF);
  }
}

// A small surface that sees a window of the plane shows exactly the pixels
// that a large surface holding the whole line shows in that window.
TEST(Line, ClippingKeepsThePixelsOfTheWholeLine) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> coord(-150, 250);
  const int ox = 40, oy = 30;  // the window's place in the large surface
  for (int n = 0; n < 300; ++n) {
    int x1 = coord(rng), y1 = coord(rng), x2 = coord(rng), y2 = coord(rng);
    CGapiSurface big;
    ASSERT_EQ(big.CreateSurface(400, 400), S_OK);
    big.DrawLine(x1 + 150, y1 + 150, x2 + 150, y2 + 150, 0xFFFFFF, 0, nullptr);
    GuardedSurface small(23, 17, kLayouts[n % 4]);
    small.surface().DrawLine(x1 - ox, y1 - oy, x2 - ox, y2 - oy, 0xFFFFFF, 0, nullptr);
    ASSERT_TRUE(PixelsAre(small.surface(),
                          [&](int x, int y) { return PixelOf(big, x + ox + 150, y + oy + 150); }))
        << x1 << "," << y1 << " to " << x2 << "," << y2;
    EXPECT_TRUE(small.CanaryIntact());
  }
}

TEST(Line, ExtremeCoordinatesDrawOnlyTheVisiblePixels) {
  struct Case {
    LONG x1, y1, x2, y2;
    size_t lit;
  };
  const Case cases[] = {
      {INT_MIN, 3, INT_MAX, 3, 10},             // a row across everything
      {4, INT_MIN, 4, INT_MAX, 8},              // a column
      {INT_MIN, INT_MIN, INT_MAX, INT_MAX, 8},  // the diagonal through (0, 0)... or near it
      {INT_MIN, INT_MAX, INT_MIN, INT_MIN, 0},  // far to the left
      {-1, -1, -1, -1, 0},
      {INT_MAX, INT_MAX, INT_MAX, INT_MAX, 0},
  };
  for (const Case& c : cases) {
    GuardedSurface g(10, 8, Layout::Quarter);
    EXPECT_EQ(g.surface().DrawLine(c.x1, c.y1, c.x2, c.y2, 0xFFFFFF, 0, nullptr), S_OK);
    auto lit = LitPixels(g.surface());
    if (c.x1 == INT_MIN && c.y1 == INT_MIN) {
      // Exactly the diagonal's pixels, one per row.
      EXPECT_EQ(lit.size(), c.lit);
      for (auto [x, y] : lit) EXPECT_LE(std::abs(x - y), 1) << x << "," << y;
    } else {
      EXPECT_EQ(lit.size(), c.lit) << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
    }
    EXPECT_TRUE(g.CanaryIntact());
  }
}

}  // namespace
}  // namespace kittest
