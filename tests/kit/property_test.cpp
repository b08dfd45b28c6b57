// Random rectangles, lines, blit positions and texts, in range and wildly
// out of it, thrown at surfaces of every memory layout that sit inside
// guarded memory: nothing outside a surface is ever written (and under
// AddressSanitizer, nothing outside is read).
#include <gtest/gtest.h>

#include <climits>
#include <random>

#include "kit_fixtures.h"

namespace kittest {
namespace {

// Chaos draws its values from one generator that the test seeds with a constant, and the test
// feeds them to the fill, line, blit and text calls of a surface. A round sets up a destination
// and a keyed source, then runs 300 operations on that pair, so later ones work on what earlier
// ones left. The results of those calls are ignored and only the canaries decide. One font, made
// up front, serves all rounds.
class Chaos {
 public:
  explicit Chaos(uint32_t seed) : rng_(seed) {}
  // Mostly near the surface, sometimes anywhere at all.
  LONG Coord() {
    switch (Pick(8)) {
      case 0:
        return LONG(std::uniform_int_distribution<int64_t>(INT_MIN, INT_MAX)(rng_));
      case 1:
        return Pick(2) ? INT_MIN : INT_MAX;
      case 2:
        return LONG(Pick(2) ? INT_MIN + int(Pick(40)) : INT_MAX - int(Pick(40)));
      default:
        return LONG(int(Pick(120)) - 40);
    }
  }
  RECT Rect() { return {Coord(), Coord(), Coord(), Coord()}; }
  // n must be at least 1: for 0 the upper bound n - 1 wraps to the largest uint32_t.
  uint32_t Pick(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng_); }
  std::u16string Text() {
    std::u16string t;
    // Three in four units are codes 32 to 127, which the 96-cell strip has cells for; the rest may
    // be any UTF-16 unit, including lone surrogates and a zero that ends the text early for
    // c_str().
    for (uint32_t n = Pick(30); n > 0; --n)
      t.push_back(char16_t(Pick(4) ? 32 + Pick(96) : Pick(0x10000)));
    return t;
  }

 private:
  std::mt19937 rng_;
};

TEST(Property, NothingOutsideASurfaceIsTouched) {
  FontStrip strip = MakeFontStrip(96, 5);
  Resources res;
  res.Add(1, EncodeGif(strip.picture));
  CGapiBitmapFont font;
  ASSERT_EQ(font.CreateSurface(res.Instance(), 1, u"GIF"), S_OK);
  font.SetColorKey(0xFF00FF);
  ASSERT_EQ(font.CreateFont(0, nullptr), S_OK);

  Chaos chaos(20240601);
  for (int round = 0; round < 64; ++round) {
    const int w = 1 + int(chaos.Pick(40)), h = 1 + int(chaos.Pick(40));
    // The two layout indices step at different speeds, so 16 rounds meet every pair of layouts and
    // 64 meet each pair four times.
    GuardedSurface dst(w, h, kLayouts[round % 4]);
    GuardedSurface src(1 + int(chaos.Pick(30)), 1 + int(chaos.Pick(30)), kLayouts[(round / 4) % 4]);
    src.surface().FillRect(nullptr, 0xFF00FF, 0, nullptr);
    RECT spot{1, 1, 3, 3};
    src.surface().FillRect(&spot, 0x123456, 0, nullptr);
    src.surface().SetColorKey(0xFF00FF);
    CGapiSurface& d = dst.surface();
    for (int op = 0; op < 300; ++op) {
      RECT r = chaos.Rect();
      std::u16string text = chaos.Text();
      GDFILLRECTFX fx{chaos.Pick(300)};
      LONG width = 0;
      switch (chaos.Pick(7)) {
        case 0:
          d.FillRect(&r, 0xFFFFFF, 0, nullptr);
          break;
        case 1:
          d.FillRect(&r, 0x00FF00, GDFILLRECT_OPACITY, &fx);
          break;
        case 2:
          d.DrawLine(chaos.Coord(), chaos.Coord(), chaos.Coord(), chaos.Coord(), 0xFF, 0, nullptr);
          break;
        case 3:
          d.BltFast(chaos.Coord(), chaos.Coord(), &src.surface(), chaos.Pick(3) ? &r : nullptr,
                    chaos.Pick(2), nullptr);
          break;
        case 4:
          d.DrawTextW(chaos.Coord(), chaos.Coord(), text.c_str(), &font, 1u << chaos.Pick(3),
                      nullptr, &width);
          break;
        case 5:
          d.DrawTextW(chaos.Coord(), chaos.Coord(), text.c_str(), 0xFFFFFF,
                      chaos.Pick(2) ? GDDRAWTEXT_SYSTEMFONT : GDDRAWTEXT_CENTER, nullptr, &width);
          break;
        case 6:
          // Source and destination are one surface here, so the two areas may overlap.
          d.BltFast(chaos.Coord(), chaos.Coord(), &d, &r, chaos.Pick(2), nullptr);
          break;
      }
      // Checked after each operation, so the message names the one that wrote outside.
      ASSERT_TRUE(dst.CanaryIntact()) << "round " << round << " op " << op;
      ASSERT_TRUE(src.CanaryIntact()) << "round " << round << " op " << op;
    }
  }
}

}  // namespace
}  // namespace kittest
