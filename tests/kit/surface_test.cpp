// Surfaces: blank ones, GIF images from resources (good and damaged), the
// colour key and direct access to the pixels.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "kit_fixtures.h"

namespace kittest {
namespace {

TEST(Surface, BlankSurfaceIsBlackAtItsSize) {
  CGapiSurface s;
  EXPECT_EQ(s.GetWidth(), 0u);
  ASSERT_EQ(s.CreateSurface(7, 3), S_OK);
  EXPECT_EQ(s.GetWidth(), 7u);
  EXPECT_EQ(s.GetHeight(), 3u);
  EXPECT_TRUE(PixelsAre(s, [](int, int) { return uint16_t(0); }));
}

TEST(Surface, AbsurdBlankSizesAreRefusedAndLeaveItEmpty) {
  for (auto [w, h] : {std::pair<DWORD, DWORD>{0, 5},
                      {5, 0},
                      {5000, 1},
                      {3000, 3000},
                      {0xFFFFFFFFu, 0xFFFFFFFFu}}) {
    CGapiSurface s;
    ASSERT_EQ(s.CreateSurface(4, 4), S_OK);
    EXPECT_LT(s.CreateSurface(w, h), 0) << w << "x" << h;
    EXPECT_EQ(s.GetWidth(), 0u);
    EXPECT_EQ(s.GetHeight(), 0u);
  }
}

TEST(GifSurface, LoadsFirstImageAtItsOwnSizeIn565) {
  for (bool interlace : {false, true}) {
    for (bool localMap : {false, true}) {
      GifPicture picture = PatternSpec(13, 11);
      picture.interlace = interlace;
      picture.localMap = localMap;
      Resources res;
      res.Add(106, EncodeGif(picture));
      CGapiSurface s;
      ASSERT_EQ(s.CreateSurface(res.Instance(), 106, u"GIF"), S_OK);
      ASSERT_EQ(s.GetWidth(), 13u);
      ASSERT_EQ(s.GetHeight(), 11u);
      EXPECT_TRUE(PixelsAre(s, PatternAt)) << "interlace " << interlace << " local " << localMap;
    }
  }
}

TEST(GifSurface, ColoursConvertByTruncationAndTransparencyIsIgnored) {
  GifPicture picture;
  picture.width = 4;
  picture.height = 1;
  // 0xFF00FF is 0xF81F; 0x7F8081 keeps the top 5, 6 and 5 bits.
  picture.palette = {{255, 0, 255}, {0x7F, 0x80, 0x81}, {8, 4, 8}, {7, 3, 7}};
  picture.indices = {0, 1, 2, 3};
  picture.transparentIndex = 0;
  Resources res;
  res.Add(1, EncodeGif(picture));
  CGapiSurface s;
  ASSERT_EQ(s.CreateSurface(res.Instance(), 1, u"GIF"), S_OK);
  const uint16_t want[] = {0xF81F, uint16_t((0x0F << 11) | (0x20 << 5) | 0x10),
                           uint16_t((1 << 11) | (1 << 5) | 1), 0};
  EXPECT_TRUE(PixelsAre(s, [&](int x, int) { return want[x]; }));
}

TEST(GifSurface, ImageSmallerThanScreenStandsAtItsOffsetOnTheBackground) {
  GifPicture picture = PatternSpec(3, 2);
  picture.screenWidth = 6;
  picture.screenHeight = 5;
  picture.left = 2;
  picture.top = 1;
  Resources res;
  res.Add(1, EncodeGif(picture));
  CGapiSurface s;
  ASSERT_EQ(s.CreateSurface(res.Instance(), 1, u"GIF"), S_OK);
  ASSERT_EQ(s.GetWidth(), 6u);
  // Background index 0 of the global map: red.
  EXPECT_TRUE(PixelsAre(s, [](int x, int y) {
    bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
    return inside ? PatternAt(x - 2, y - 1) : kPattern565[0];
  }));
}

std::vector<uint8_t> Patched(std::vector<uint8_t> b, size_t at, std::vector<uint8_t> bytes) {
  for (size_t i = 0; i < bytes.size() && at + i < b.size(); ++i) b[at + i] = bytes[i];
  return b;
}

// The byte offsets of a GIF from EncodeGif with a 4-colour global map and no
// extension: header 0..5, screen 6..12, map 13..24, image descriptor at 25
// (',' left top width height flags), LZW minimum code size at 35, then data.
TEST(GifSurface, DamagedImagesFailAndLeaveAnEmptyUsableSurface) {
  const std::vector<uint8_t> good = EncodeGif(PatternSpec(16, 16));
  ASSERT_EQ(good[25], ',');
  std::vector<uint8_t> badCodes = good;
  for (size_t i = 37; i + 2 < badCodes.size(); ++i) badCodes[i] = 0xFF;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"empty", {}},
      {"not a GIF", std::vector<uint8_t>(64, 'x')},
      {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 6)},
      {"truncated in the map", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
      {"truncated in the data", std::vector<uint8_t>(good.begin(), good.begin() + 40)},
      {"no image", Patched(good, 25, {';'})},
      {"zero screen", Patched(good, 6, {0, 0, 0, 0})},
      {"absurd screen", Patched(good, 6, {0xFF, 0xFF, 0xFF, 0xFF})},
      {"image wider than the screen", Patched(good, 30, {17, 0})},
      {"image past the screen", Patched(good, 26, {1, 0})},
      {"zero-width image", Patched(good, 30, {0, 0})},
      {"bad LZW code size", Patched(good, 35, {12})},
      {"bad LZW codes", badCodes},
      {"no colour map", Patched(good, 10, {0x00})},
  };
  for (const Case& c : cases) {
    Resources res;
    res.Add(7, c.bytes);
    CGapiSurface s;
    ASSERT_EQ(s.CreateSurface(3, 3), S_OK);
    EXPECT_LT(s.CreateSurface(res.Instance(), 7, u"GIF"), 0) << c.what;
    EXPECT_EQ(s.GetWidth(), 0u) << c.what;
    EXPECT_EQ(s.GetHeight(), 0u) << c.what;
    // Empty and usable: drawing on it and from it does nothing and says so.
    CGapiSurface other;
    ASSERT_EQ(other.CreateSurface(4, 4), S_OK);
    RECT r{0, 0, 4, 4};
    EXPECT_EQ(s.FillRect(&r, 0xFFFFFF, 0, nullptr), S_OK);
    EXPECT_EQ(s.BltFast(0, 0, &other, nullptr, 0, nullptr), S_OK);
    EXPECT_EQ(other.BltFast(0, 0, &s, nullptr, 1, nullptr), S_OK);
    EXPECT_EQ(s.DrawLine(0, 0, 5, 5, 0, 0, nullptr), S_OK);
    GDBUFFERDESC desc;
    EXPECT_LT(s.GetBuffer(&desc), 0) << c.what;
    EXPECT_TRUE(PixelsAre(other, [](int, int) { return uint16_t(0); }));
  }
}

TEST(GifSurface, MissingResourceFails) {
  Resources res;
  res.Add(7, EncodeGif(PatternSpec(2, 2)));
  CGapiSurface s;
  EXPECT_LT(s.CreateSurface(res.Instance(), 8, u"GIF"), 0);
  EXPECT_LT(s.CreateSurface(res.Instance(), 7, u"PNG"), 0);
  EXPECT_LT(s.CreateSurface(res.Instance(), 7, nullptr), 0);
  EXPECT_EQ(s.GetWidth(), 0u);
}

// What a keyed blit leaves out is whatever equals the key at the time of
// the blit, after both are converted to 5-6-5: pixels drawn or written
// through the buffer since the key was set count, and so does a key set
// again.
TEST(ColorKey, ComparedAfterConversionAtTheTimeOfTheBlit) {
  CGapiSurface s, dst;
  ASSERT_EQ(s.CreateSurface(4, 1), S_OK);
  ASSERT_EQ(dst.CreateSurface(4, 1), S_OK);
  auto blit = [&] {
    dst.FillRect(nullptr, RGB(0, 0, 8), 0, nullptr);  // 0x0001
    EXPECT_EQ(dst.BltFast(0, 0, &s, nullptr, GDBLTFAST_KEYSRC, nullptr), S_OK);
    return std::vector<uint16_t>{PixelOf(dst, 0, 0), PixelOf(dst, 1, 0), PixelOf(dst, 2, 0),
                                 PixelOf(dst, 3, 0)};
  };
  // 0xFF03FF and 0xF803F8 both become 0xF81F.
  s.SetColorKey(0xFF03FF);
  EXPECT_EQ(blit(), (std::vector<uint16_t>{0, 0, 0, 0}));
  RECT one{1, 0, 2, 1};
  s.FillRect(&one, RGB(0xF8, 0x03, 0xF8), 0, nullptr);
  EXPECT_EQ(blit(), (std::vector<uint16_t>{0, 1, 0, 0}));
  GDBUFFERDESC desc;
  ASSERT_EQ(s.GetBuffer(&desc), S_OK);
  static_cast<uint16_t*>(desc.pBuffer)[3] = 0xF81F;
  ASSERT_EQ(s.ReleaseBuffer(), S_OK);
  EXPECT_EQ(blit(), (std::vector<uint16_t>{0, 1, 0, 1}));
  s.SetColorKey(0x000000);
  EXPECT_EQ(blit(), (std::vector<uint16_t>{1, 0xF81F, 1, 0xF81F}));
}

TEST(Buffer, ReportsTruePitchesAndFailsTwiceWithoutRelease) {
  for (Layout layout : kLayouts) {
    GuardedSurface g(5, 3, layout);
    CGapiSurface& s = g.surface();
    GDBUFFERDESC desc{};
    ASSERT_EQ(s.GetBuffer(&desc), S_OK);
    EXPECT_EQ(desc.dwWidth, 5u);
    EXPECT_EQ(desc.dwHeight, 3u);
    // Pixel (x, y) through the record is the surface's pixel (x, y).
    auto* base = static_cast<uint8_t*>(desc.pBuffer);
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 5; ++x) {
        auto* p = reinterpret_cast<uint16_t*>(base + y * desc.lYPitch + x * desc.lXPitch);
        *p = uint16_t(y * 5 + x + 1);
      }
    }
    GDBUFFERDESC again;
    EXPECT_EQ(s.GetBuffer(&again), GDERR_LOCKED) << Name(layout);
    EXPECT_EQ(s.ReleaseBuffer(), S_OK);
    EXPECT_LT(s.ReleaseBuffer(), 0);
    EXPECT_TRUE(PixelsAre(s, [](int x, int y) { return uint16_t(y * 5 + x + 1); })) << Name(layout);
    EXPECT_TRUE(g.CanaryIntact());
  }
  CGapiSurface s;
  EXPECT_LT(s.GetBuffer(nullptr), 0);
}

TEST(Buffer, LockedSurfaceIsNotReplaced) {
  CGapiSurface s;
  ASSERT_EQ(s.CreateSurface(4, 4), S_OK);
  GDBUFFERDESC desc;
  ASSERT_EQ(s.GetBuffer(&desc), S_OK);
  EXPECT_EQ(s.CreateSurface(8, 8), GDERR_LOCKED);
  EXPECT_EQ(s.GetWidth(), 4u);
  EXPECT_EQ(s.ReleaseBuffer(), S_OK);
}

}  // namespace
}  // namespace kittest
