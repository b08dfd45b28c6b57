// The display on the headless device screen: flips show the back buffer on
// the panel in every memory layout and both modes, device points convert to
// logical ones, and a replaced back buffer is reported once.
#include <gtest/gtest.h>
#include <platform/headless.h>

#include <climits>

#include "kit_fixtures.h"

namespace kittest {
namespace {

using platform::ScreenRotation;

constexpr ScreenRotation kRotations[] = {ScreenRotation::None, ScreenRotation::Clockwise90,
                                         ScreenRotation::Half, ScreenRotation::Clockwise270};

LRESULT CALLBACK PlainWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return DefWindowProcW(w, m, wp, lp);
}

// A window of this thread for the display to be opened on.
class DisplayTest : public ::testing::TestWithParam<ScreenRotation> {
 protected:
  void SetUp() override {
    platform::headless::Select();
    platform::headless::SetRotation(GetParam());
    // The platform's CreateWindowExW can hang on a thread's very first
    // platform call; make this thread known to it first.
    GetCurrentThreadId();
    WNDCLASSW wc{};
    wc.lpfnWndProc = PlainWindowProc;
    wc.lpszClassName = u"KitDisplayTest";
    RegisterClassW(&wc);
    window_ = CreateWindowExW(0, u"KitDisplayTest", u"Kit test", WS_VISIBLE, 0, 0, 240, 320,
                              nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override {
    display_.CloseDisplay();
    DestroyWindow(window_);
  }
  // Draws a picture that tells every logical pixel apart, through the
  // buffer with the pitches it reports.
  static uint16_t Picture(int x, int y) { return uint16_t(x * 331 + y * 7 + 1); }
  void DrawPicture(CGapiSurface& s) {
    GDBUFFERDESC d;
    ASSERT_EQ(s.GetBuffer(&d), S_OK);
    auto* base = static_cast<uint8_t*>(d.pBuffer);
    for (int y = 0; y < int(d.dwHeight); ++y) {
      for (int x = 0; x < int(d.dwWidth); ++x) {
        *reinterpret_cast<uint16_t*>(base + y * d.lYPitch + x * d.lXPitch) = Picture(x, y);
      }
    }
    ASSERT_EQ(s.ReleaseBuffer(), S_OK);
  }
  // Flips and checks the panel: panelOf maps a logical pixel to the panel.
  template <typename PanelOf>
  void FlipAndCheck(int w, int h, PanelOf panelOf) {
    uint64_t before = platform::headless::FrameCount();
    ASSERT_EQ(display_.Flip(), S_OK);
    ASSERT_EQ(platform::headless::FrameCount(), before + 1);
    std::vector<uint16_t> front = platform::headless::FrontBuffer();
    int bad = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        auto [px, py] = panelOf(x, y);
        uint16_t got = front[size_t(py) * platform::kScreenWidth + px];
        if (got != Picture(x, y) && bad++ == 0) {
          ADD_FAILURE() << "logical (" << x << ", " << y << ") on panel (" << px << ", " << py
                        << "): expected " << Picture(x, y) << ", got " << got;
        }
      }
    }
    EXPECT_EQ(bad, 0);
  }
  HWND window_ = nullptr;
  CGapiDisplay display_;
};

TEST_P(DisplayTest, PortraitFlipShowsTheBackBufferAsDrawn) {
  ASSERT_EQ(display_.SetDisplayMode(GDDISPLAYMODE_PORTRAIT), S_OK);
  ASSERT_EQ(display_.OpenDisplay(window_, GDDISPLAY_FULLSCREEN), S_OK);
  CGapiSurface back;
  ASSERT_EQ(display_.GetBackBuffer(&back), S_OK);
  ASSERT_EQ(back.GetWidth(), 240u);
  ASSERT_EQ(back.GetHeight(), 320u);
  // The buffer reports the panel's own layout.
  GDBUFFERDESC d;
  ASSERT_EQ(back.GetBuffer(&d), S_OK);
  platform::FramebufferLayout layout = platform::LayoutFor(GetParam());
  EXPECT_EQ(d.lXPitch, layout.xPitch);
  EXPECT_EQ(d.lYPitch, layout.yPitch);
  back.ReleaseBuffer();
  DrawPicture(back);
  FlipAndCheck(240, 320, [](int x, int y) { return std::pair{x, y}; });
  // And drawing through the kit lands on the same logical pixels.
  RECT r{10, 20, 12, 21};
  back.FillRect(&r, 0xFFFFFF, 0, nullptr);
  ASSERT_EQ(display_.Flip(), S_OK);
  EXPECT_EQ(platform::headless::FrontPixel(10, 20), 0xFFFF);
  EXPECT_EQ(platform::headless::FrontPixel(11, 20), 0xFFFF);
  EXPECT_EQ(platform::headless::FrontPixel(12, 20), Picture(12, 20));
}

TEST_P(DisplayTest, LandscapeIsThePanelTurnedAQuarterClockwise) {
  ASSERT_EQ(display_.SetDisplayMode(GDDISPLAYMODE_LANDSCAPE), S_OK);
  ASSERT_EQ(display_.OpenDisplay(window_, GDDISPLAY_FULLSCREEN), S_OK);
  CGapiSurface back;
  ASSERT_EQ(display_.GetBackBuffer(&back), S_OK);
  ASSERT_EQ(back.GetWidth(), 320u);
  ASSERT_EQ(back.GetHeight(), 240u);
  DrawPicture(back);
  FlipAndCheck(320, 240, [](int x, int y) { return std::pair{y, 319 - x}; });
  // A tap on the panel arrives where the picture shows that pixel.
  struct Case {
    LONG px, py, lx, ly;
  };
  for (Case c : {Case{0, 0, 319, 0}, Case{239, 319, 0, 239}, Case{10, 300, 19, 10}}) {
    POINT p{c.px, c.py};
    ASSERT_EQ(display_.DeviceToLogical(&p), S_OK);
    EXPECT_EQ(p.x, c.lx);
    EXPECT_EQ(p.y, c.ly);
  }
}

TEST_P(DisplayTest, ReplacedBackBufferIsReportedOnceByFlip) {
  ASSERT_EQ(display_.OpenDisplay(window_, 0), S_OK);
  CGapiSurface back;
  ASSERT_EQ(display_.GetBackBuffer(&back), S_OK);
  ASSERT_EQ(display_.Flip(), S_OK);

  // Suspended: flips present nothing.
  uint64_t frames = platform::headless::FrameCount();
  ASSERT_EQ(display_.SuspendDisplay(), S_OK);
  EXPECT_EQ(display_.Flip(), S_OK);
  EXPECT_EQ(platform::headless::FrameCount(), frames);
  // Resumed: the first flip says the back buffer is lost, once.
  ASSERT_EQ(display_.ResumeDisplay(), S_OK);
  EXPECT_EQ(display_.Flip(), GDERR_BACKBUFFERLOST);
  EXPECT_EQ(platform::headless::FrameCount(), frames);
  ASSERT_EQ(display_.GetBackBuffer(&back), S_OK);
  EXPECT_EQ(display_.Flip(), S_OK);
  EXPECT_EQ(platform::headless::FrameCount(), frames + 1);

  // A mode change while open: lost until fetched again; fetching first
  // leaves nothing to report.
  ASSERT_EQ(display_.SetDisplayMode(GDDISPLAYMODE_LANDSCAPE), S_OK);
  EXPECT_EQ(display_.Flip(), GDERR_BACKBUFFERLOST);
  EXPECT_EQ(display_.Flip(), S_OK);
  ASSERT_EQ(display_.SetDisplayMode(GDDISPLAYMODE_PORTRAIT), S_OK);
  ASSERT_EQ(display_.GetBackBuffer(&back), S_OK);
  EXPECT_EQ(display_.Flip(), S_OK);
  // Setting the mode it already has, or 0, replaces nothing.
  ASSERT_EQ(display_.SetDisplayMode(GDDISPLAYMODE_PORTRAIT), S_OK);
  ASSERT_EQ(display_.SetDisplayMode(0), S_OK);
  EXPECT_EQ(display_.Flip(), S_OK);
}

INSTANTIATE_TEST_SUITE_P(Rotations, DisplayTest, ::testing::ValuesIn(kRotations));

class DisplayOnce : public DisplayTest {};

TEST_P(DisplayOnce, ArgumentsAndStatesAreChecked) {
  EXPECT_LT(display_.SetDisplayMode(3), 0);
  EXPECT_LT(display_.SetDisplayMode(0xFFFFFFFFu), 0);
  CGapiSurface back;
  EXPECT_EQ(display_.GetBackBuffer(&back), GDERR_NOTOPEN);
  EXPECT_EQ(display_.Flip(), GDERR_NOTOPEN);
  EXPECT_EQ(display_.OpenDisplay(window_, 0x1001), GDERR_INVALIDPARAMS);
  ASSERT_EQ(display_.OpenDisplay(window_, GDDISPLAY_FULLSCREEN), S_OK);
  EXPECT_EQ(display_.OpenDisplay(window_, GDDISPLAY_FULLSCREEN), GDERR_ALREADYOPEN);
  EXPECT_LT(display_.GetBackBuffer(nullptr), 0);
  EXPECT_LT(display_.DeviceToLogical(nullptr), 0);
  POINT p{17, 33};
  EXPECT_EQ(display_.DeviceToLogical(&p), S_OK);
  EXPECT_EQ(p.x, 17);
  EXPECT_EQ(p.y, 33);

  // Closing empties the surfaces that showed the back buffer, so none of
  // them is left pointing at memory that is gone.
  ASSERT_EQ(display_.GetBackBuffer(&back), S_OK);
  ASSERT_EQ(display_.CloseDisplay(), S_OK);
  EXPECT_FALSE(platform::headless::IsOpen());
  EXPECT_EQ(back.GetWidth(), 0u);
  RECT all{0, 0, 240, 320};
  EXPECT_EQ(back.FillRect(&all, 0xFFFFFF, 0, nullptr), S_OK);
  EXPECT_EQ(display_.Flip(), GDERR_NOTOPEN);
  EXPECT_EQ(display_.CloseDisplay(), GDERR_NOTOPEN);
}

TEST_P(DisplayOnce, SurfaceGoneBeforeTheDisplayIsForgotten) {
  ASSERT_EQ(display_.OpenDisplay(window_, GDDISPLAY_FULLSCREEN), S_OK);
  {
    CGapiSurface shortLived;
    ASSERT_EQ(display_.GetBackBuffer(&shortLived), S_OK);
  }
  CGapiSurface back;
  ASSERT_EQ(display_.GetBackBuffer(&back), S_OK);
  // Rebinding a surface to its own memory unbinds it from the display.
  ASSERT_EQ(back.CreateSurface(4, 4), S_OK);
  EXPECT_EQ(display_.CloseDisplay(), S_OK);
  EXPECT_EQ(back.GetWidth(), 4u);
}

INSTANTIATE_TEST_SUITE_P(Plain, DisplayOnce, ::testing::Values(ScreenRotation::None));

}  // namespace
}  // namespace kittest
