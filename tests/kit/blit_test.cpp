// BltFast: key pixels skipped, the rectangle placed by its top-left corner,
// clipping on both sides, and every memory layout.
#include <gtest/gtest.h>

#include <climits>

#include "kit_fixtures.h"

namespace kittest {
namespace {

// The 5-6-5 form of the colour 0xFF00FF: red 31 in the top five bits gives 0xF800, green is 0, and
// blue 31 gives 0x001F. Red and blue are equal, so their order in the colour value does not
// matter.
constexpr uint16_t kKey = 0xF81F;

// A 6x4 source: pixel value 100 + 10y + x, with key pixels where (x + y) % 3
// is 0 when `withKeys`.
void FillSource(CGapiSurface& s, bool withKeys) {
  // A failed ASSERT returns from this helper only; the calling test carries on.
  GDBUFFERDESC d;
  ASSERT_EQ(s.GetBuffer(&d), S_OK);
  auto* base = static_cast<uint8_t*>(d.pBuffer);
  for (int y = 0; y < int(d.dwHeight); ++y) {
    for (int x = 0; x < int(d.dwWidth); ++x) {
      // Both pitches are byte steps taken from the surface, so one loop serves each layout. Pixel
      // (2,3) becomes 132, while (1,2) has the sum 3 and becomes the key when keys are asked for.
      // Plain values run from 100 to 135 and cannot be mistaken for the key or a background of 0
      // or 1.
      auto* p = reinterpret_cast<uint16_t*>(base + y * d.lYPitch + x * d.lXPitch);
      *p = withKeys && (x + y) % 3 == 0 ? kKey : uint16_t(100 + 10 * y + x);
    }
  }
  ASSERT_EQ(s.ReleaseBuffer(), S_OK);
}

TEST(Blt, KeyPixelsAreSkippedOthersCopiedInEveryLayout) {
  for (Layout srcLayout : kLayouts) {
    for (Layout dstLayout : kLayouts) {
      // The destination is larger than the copied rectangle on each side, so stray writes inside
      // the surface show up as well as those the canary catches.
      GuardedSurface src(6, 4, srcLayout), dst(9, 7, dstLayout);
      FillSource(src.surface(), true);
      src.surface().SetColorKey(0xFF00FF);
      dst.surface().FillRect(nullptr, RGB(0, 0, 8), 0, nullptr);  // 0x0001
      // Right and bottom are exclusive: 4 by 3 pixels, which land on columns 2 to 5 and rows 3 to
      // 5.
      RECT r{1, 1, 5, 4};
      ASSERT_EQ(dst.surface().BltFast(2, 3, &src.surface(), &r, GDBLTFAST_KEYSRC, nullptr), S_OK);
      EXPECT_TRUE(PixelsAre(dst.surface(),
                            [](int x, int y) -> uint16_t {
                              // Maps a destination pixel back to its source. (3,4) comes from
                              // (2,2) and must be 122; (2,4) comes from (1,2), a key pixel, and
                              // must keep the background 1.
                              int sx = x - 2 + 1, sy = y - 3 + 1;
                              if (sx < 1 || sx >= 5 || sy < 1 || sy >= 4) return 1;
                              return (sx + sy) % 3 == 0 ? 1 : uint16_t(100 + 10 * sy + sx);
                            }))
          << Name(srcLayout) << " onto " << Name(dstLayout);
      EXPECT_TRUE(dst.CanaryIntact());
    }
  }
}

TEST(Blt, WithoutTheFlagOrWithoutKeyPixelsEverythingIsCopied) {
  for (bool withKeys : {false, true}) {
    for (DWORD flags : {0u, 1u}) {
      // Leaves three cases: no keys with either flag value, and keys without the flag. Keys with
      // the flag are the previous test's subject.
      if (withKeys && flags == 1) continue;
      CGapiSurface src, dst;
      ASSERT_EQ(src.CreateSurface(6, 4), S_OK);
      ASSERT_EQ(dst.CreateSurface(6, 4), S_OK);
      FillSource(src, withKeys);
      src.SetColorKey(0xFF00FF);
      // A null rectangle stands for the whole source, as the check over all 6 by 4 pixels shows.
      ASSERT_EQ(dst.BltFast(0, 0, &src, nullptr, flags, nullptr), S_OK);
      EXPECT_TRUE(PixelsAre(dst,
                            [&](int x, int y) {
                              return withKeys && (x + y) % 3 == 0 ? kKey
                                                                  : uint16_t(100 + 10 * y + x);
                            }))
          << "keys " << withKeys << " flags " << flags;
    }
  }
}

TEST(Blt, ClipsOnBothSurfacesKeepingTheCornerInPlace) {
  struct Case {
    LONG x, y;
    RECT rect;
  };
  // Clipping must not shift the picture. In the first case destination (0,0) shows source (2,1),
  // value 112. In the third the corner (-3,-2) sits at (1,1), so source (0,0) appears at (4,3).
  const Case cases[] = {
      {-2, -1, {0, 0, 6, 4}},            // hangs off the top-left
      {5, 5, {0, 0, 6, 4}},              // and the bottom-right
      {1, 1, {-3, -2, 3, 2}},            // rectangle partly outside the source
      {0, 0, {4, 2, 100, 100}},          // runs past the source
      {INT_MIN, INT_MIN, {0, 0, 6, 4}},  // far away
      {INT_MAX, 0, {0, 0, 6, 4}},
      {-5, -3, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}},
      {2, 2, {3, 3, 3, 3}},  // empty
  };
  for (const Case& c : cases) {
    GuardedSurface src(6, 4, Layout::Plain), dst(8, 7, Layout::Quarter);
    FillSource(src.surface(), false);
    // The result is not checked here; what counts is which pixels changed.
    dst.surface().BltFast(c.x, c.y, &src.surface(), &c.rect, 0, nullptr);
    EXPECT_TRUE(PixelsAre(dst.surface(),
                          [&](int x, int y) -> uint16_t {
                            // Destination (x, y) shows source (x - c.x + left, y - c.y + top).
                            int64_t sx = int64_t(x) - c.x + c.rect.left,
                                    sy = int64_t(y) - c.y + c.rect.top;
                            // A pixel is drawn only if it lies in both the rectangle and the 6 by
                            // 4 source. The sums are 64-bit because 0 - INT_MIN does not fit an
                            // int.
                            bool in = sx >= std::max<int64_t>(0, c.rect.left) &&
                                      sx < std::min<int64_t>(6, c.rect.right) &&
                                      sy >= std::max<int64_t>(0, c.rect.top) &&
                                      sy < std::min<int64_t>(4, c.rect.bottom);
                            return in ? uint16_t(100 + 10 * sy + sx) : 0;
                          }))
        << c.x << "," << c.y;
    EXPECT_TRUE(dst.CanaryIntact());
  }
}

TEST(Blt, InvertedRectangleOrNoSourceIsRefused) {
  CGapiSurface src, dst;
  ASSERT_EQ(src.CreateSurface(4, 4), S_OK);
  ASSERT_EQ(dst.CreateSurface(4, 4), S_OK);
  FillSource(src, false);
  // Right 1 lies left of left 3, unlike the empty rectangle above, whose edges are equal. Both
  // refusals must leave the destination untouched.
  RECT inverted{3, 0, 1, 4};
  EXPECT_LT(dst.BltFast(0, 0, &src, &inverted, 0, nullptr), 0);
  EXPECT_LT(dst.BltFast(0, 0, nullptr, nullptr, 0, nullptr), 0);
  EXPECT_TRUE(PixelsAre(dst, [](int, int) { return uint16_t(0); }));
}

TEST(Blt, OntoItselfOverlappingCopiesTheOriginalPixels) {
  for (Layout layout : kLayouts) {
    GuardedSurface g(6, 4, layout);
    FillSource(g.surface(), false);
    // Moves the block one pixel right and down. A plain top-to-bottom copy would overwrite (1,1)
    // with 100 before reading it for (2,2), which must receive 111.
    RECT r{0, 0, 4, 3};
    ASSERT_EQ(g.surface().BltFast(1, 1, &g.surface(), &r, 0, nullptr), S_OK);
    EXPECT_TRUE(PixelsAre(g.surface(), [](int x, int y) {
      bool moved = x >= 1 && x < 5 && y >= 1 && y < 4;
      return moved ? uint16_t(100 + 10 * (y - 1) + (x - 1)) : uint16_t(100 + 10 * y + x);
    })) << Name(layout);
    EXPECT_TRUE(g.CanaryIntact());
  }
}

}  // namespace
}  // namespace kittest

namespace kittest {
namespace {

// Rows of every length up to past the short rows' limit, keyed and not,
// in every layout: each pixel of the rectangle copied once, none beside it.
TEST(Blt, ShortRowsOfEveryLengthCopyExactlyTheirPixels) {
  for (Layout srcLayout : kLayouts) {
    for (Layout dstLayout : kLayouts) {
      for (bool keyed : {false, true}) {
        // At the widest, the source ends before column 35 of 36 and the destination before column
        // 36 of 37, so nothing is clipped and an untouched column remains on both sides.
        for (int w = 1; w <= 34; ++w) {
          GuardedSurface src(36, 3, srcLayout), dst(37, 3, dstLayout);
          GDBUFFERDESC d;
          ASSERT_EQ(src.surface().GetBuffer(&d), S_OK);
          auto* base = static_cast<uint8_t*>(d.pBuffer);
          for (int y = 0; y < 3; ++y) {
            // Keys fall on every fifth column, shifted per row: from 0 in row 0, 2 in row 1 and 4
            // in row 2. The row step of 40 exceeds the width, so each plain value occurs once.
            for (int x = 0; x < 36; ++x) {
              *reinterpret_cast<uint16_t*>(base + y * d.lYPitch + x * d.lXPitch) =
                  (x * 7 + y) % 5 == 0 ? kKey : uint16_t(200 + 40 * y + x);
            }
          }
          ASSERT_EQ(src.surface().ReleaseBuffer(), S_OK);
          src.surface().SetColorKey(0xFF00FF);
          dst.surface().FillRect(nullptr, RGB(0, 0, 8), 0, nullptr);  // 0x0001
          RECT r{1, 0, 1 + w, 3};
          ASSERT_EQ(dst.surface().BltFast(2, 0, &src.surface(), &r, keyed ? GDBLTFAST_KEYSRC : 0,
                                          nullptr),
                    S_OK);
          EXPECT_TRUE(PixelsAre(dst.surface(),
                                [&](int x, int y) -> uint16_t {
                                  // The rectangle starts at source column 1 and lands at column 2,
                                  // hence the difference of one. With w = 1 only destination
                                  // column 2 may change.
                                  const int sx = x - 1;
                                  if (x < 2 || sx >= 1 + w) return 1;
                                  if ((sx * 7 + y) % 5 == 0) return keyed ? 1 : kKey;
                                  return uint16_t(200 + 40 * y + sx);
                                }))
              << Name(srcLayout) << " onto " << Name(dstLayout) << " keyed " << keyed << " w " << w;
          EXPECT_TRUE(dst.CanaryIntact());
        }
      }
    }
  }
}

}  // namespace
}  // namespace kittest
