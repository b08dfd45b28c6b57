// The memory-only device screen: input reaches the host thread's wait,
// frames are counted and read back in portrait whatever the memory layout,
// and saved as PNG.
#include <gtest/gtest.h>
#include <platform/headless.h>
#include <png.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include "support/private_folder.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
using Kind = HostEvent::Kind;
using Clock = std::chrono::steady_clock;

// A generous bound: only a hang should ever reach it.
constexpr DWORD kHang = 10000;

// A handle that is not null and belongs to no real window. The tests only hand it to Open and
// compare it with what Window() returns.
HWND FakeWindow() {
  return reinterpret_cast<HWND>(uintptr_t(0x1000));
}

// The screen is one object for the whole process, so its state passes from test to test. Each test
// therefore opens it afresh in the plain rotation and closes it at the end.
class HeadlessScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Select();
    // Set before Open, which is when the tests expect a rotation to take effect; a test that
    // changes it closes the screen first.
    headless::SetRotation(ScreenRotation::None);
    ASSERT_EQ(screen().Open(FakeWindow(), u"Test", IconImage{}), S_OK);
    // A stale wake from an earlier test would end the first wait early.
    screen().WaitForEvents(0);
  }
  void TearDown() override {
    screen().Close();
    headless::SetRotation(ScreenRotation::None);
  }
  // Static, so that lambdas without a capture, such as the wake signal below, can call it.
  static DeviceScreen& screen() { return TheDeviceScreen(); }

  // Takes events until none is left, without waiting, so it returns an empty list if nothing is
  // pending.
  std::vector<HostEvent> Drain() {
    std::vector<HostEvent> events;
    HostEvent event;
    while (screen().PollEvent(&event)) events.push_back(event);
    return events;
  }
};

// The pixel a test frame holds at (x, y): distinct for every pixel.
uint16_t Pattern(int x, int y) {
  // The sum is kept to 16 bits: pixel (17, 300) is number 72017 and holds 6481.
  return uint16_t(y * kScreenWidth + x);
}

std::vector<uint16_t> FrameIn(FramebufferLayout layout) {
  std::vector<uint16_t> memory(kScreenPixels, 0xFFFF);
  auto* base = reinterpret_cast<uint8_t*>(memory.data());
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      uint16_t value = Pattern(x, y);
      std::memcpy(base + layout.origin + y * layout.yPitch + x * layout.xPitch, &value, 2);
    }
  }
  return memory;
}

TEST(HeadlessSelection, SelectMakesTheProcessScreenHeadless) {
  headless::Select();
  // Does not use the fixture, so it depends on earlier tests having closed the screen, and it must
  // close it itself.
  ASSERT_FALSE(headless::IsOpen());
  ASSERT_EQ(TheDeviceScreen().Open(FakeWindow(), u"Test", IconImage{}), S_OK);
  EXPECT_TRUE(headless::IsOpen());
  EXPECT_EQ(TheDeviceScreen().Window(), FakeWindow());
  EXPECT_EQ(TheDeviceScreen().Scale(), 1);
  TheDeviceScreen().Close();
  EXPECT_FALSE(headless::IsOpen());
  EXPECT_EQ(TheDeviceScreen().Window(), nullptr);
}

TEST_F(HeadlessScreenTest, InjectedInputArrivesInOrder) {
  // A tap is two events, down and up at the same place, so these eight calls give nine events.
  headless::Tap(10, 20);
  headless::StylusDown(0, 319);
  headless::StylusMove(239, 0);
  headless::StylusUp(5, 6);
  headless::Key(VK_LEFT, true);
  headless::Key(VK_LEFT, true, true);
  headless::Key('A', false);
  headless::CloseButton();

  struct Expected {
    Kind kind;
    int x, y;
    uint32_t key;
    bool repeat;
  };
  const Expected expected[] = {
      {Kind::StylusDown, 10, 20, 0, false}, {Kind::StylusUp, 10, 20, 0, false},
      {Kind::StylusDown, 0, 319, 0, false}, {Kind::StylusMove, 239, 0, 0, false},
      {Kind::StylusUp, 5, 6, 0, false},     {Kind::KeyDown, 0, 0, VK_LEFT, false},
      {Kind::KeyDown, 0, 0, VK_LEFT, true}, {Kind::KeyUp, 0, 0, 'A', false},
      {Kind::Close, 0, 0, 0, false},
  };
  std::vector<HostEvent> got = Drain();
  // Must stop the test on a mismatch, since the loop below indexes expected by the number of
  // events received.
  ASSERT_EQ(got.size(), std::size(expected));
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].kind, expected[i].kind);
    // Only the fields that have a meaning for the kind are compared: key and repeat for keys, the
    // position for the stylus, nothing more for Close.
    if (expected[i].kind == Kind::KeyDown || expected[i].kind == Kind::KeyUp) {
      EXPECT_EQ(got[i].key, expected[i].key);
      EXPECT_EQ(got[i].repeat, expected[i].repeat);
    } else if (expected[i].kind != Kind::Close) {
      EXPECT_EQ(got[i].x, expected[i].x);
      EXPECT_EQ(got[i].y, expected[i].y);
    }
  }
}

// Whatever signals the host from another thread ends a wait with no limit.
TEST_F(HeadlessScreenTest, EverySignalEndsAnInfiniteWait) {
  const std::vector<uint16_t> frame(kScreenPixels, 0);
  struct Case {
    const char* name;
    std::function<void()> signal;
    bool leavesEvent;
  };
  // The present case can use a black frame because it is the first since Open, which is shown
  // whatever it holds; the same frame again would not end a wait.
  const Case cases[] = {
      {"tap", [] { headless::Tap(1, 1); }, true},
      {"key", [] { headless::Key(VK_RETURN, true); }, true},
      {"close", [] { headless::CloseButton(); }, true},
      {"wake", [] { screen().Wake(); }, false},
      {"present", [&] { screen().Present(frame.data()); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::thread signaller([&] {
      // Gives the main thread time to enter its wait. If the signal still comes first it is not
      // lost, as a wake is kept for the next wait.
      std::this_thread::sleep_for(20ms);
      c.signal();
    });
    auto start = Clock::now();
    // With no limit, a lost signal would hang the test here instead of letting it pass late.
    screen().WaitForEvents(INFINITE);
    signaller.join();
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(kHang));
    // Input leaves an event to take, a wake or a frame does not. Draining also empties the queue
    // for the next case.
    EXPECT_EQ(Drain().empty(), !c.leavesEvent);
  }
}

TEST_F(HeadlessScreenTest, WakeBeforeTheWaitEndsTheNextOneOnlyOnce) {
  screen().Wake();
  auto start = Clock::now();
  screen().WaitForEvents(kHang);
  // Half the timeout separates the two outcomes clearly: a wait that ends at once takes far less
  // than 5 seconds, one that runs out takes 10.
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(kHang / 2));

  // Consumed: the next wait runs to its timeout.
  start = Clock::now();
  screen().WaitForEvents(50);
  EXPECT_GE(Clock::now() - start, 50ms);
}

TEST_F(HeadlessScreenTest, PendingInputEndsTheWaitAtOnce) {
  headless::Key('Q', true);
  auto start = Clock::now();
  screen().WaitForEvents(kHang);
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(kHang / 2));
  // The wait only reports that input is there; the event stays in the queue until it is polled.
  EXPECT_EQ(Drain().size(), 1u);
}

// Input counts as handled once the host thread has taken it and then waits
// for more: not while it is queued, nor while its messages may still be
// handled, and a wait that input ends at once is no such wait.
TEST_F(HeadlessScreenTest, InputIsHandledOnceTheHostThreadWaitsAfterTakingIt) {
  screen().WaitForEvents(1);  // the host thread idle, nothing given yet
  EXPECT_TRUE(headless::WaitForInputHandled(0));
  headless::Tap(3, 4);
  EXPECT_FALSE(headless::WaitForInputHandled(0)) << "queued";
  screen().WaitForEvents(kHang);  // ends at once: the tap is there
  EXPECT_FALSE(headless::WaitForInputHandled(0)) << "queued, the wait ended by it";
  EXPECT_EQ(Drain().size(), 2u);
  EXPECT_FALSE(headless::WaitForInputHandled(0)) << "taken, its messages not yet handled";
  std::thread waiter([] { EXPECT_TRUE(headless::WaitForInputHandled(kHang)); });
  screen().WaitForEvents(1);
  waiter.join();
  EXPECT_TRUE(headless::WaitForInputHandled(0));
}

TEST_F(HeadlessScreenTest, CloseDropsInputNobodyTook) {
  headless::Tap(3, 3);
  // Reopening must not bring the tap back, or input meant for one window would reach the next.
  screen().Close();
  ASSERT_EQ(screen().Open(FakeWindow(), u"Test", IconImage{}), S_OK);
  EXPECT_TRUE(Drain().empty());
}

TEST_F(HeadlessScreenTest, FramesAreCountedAndWaitedFor) {
  const std::vector<uint16_t> frame(kScreenPixels, 0x1234);
  // The count runs on through the whole process, so the tests compare it with an earlier reading
  // and not with zero.
  uint64_t before = headless::FrameCount();
  // Nothing presented: the wait gives up at its timeout with the same count.
  EXPECT_EQ(headless::WaitForFrame(before, 30), before);

  std::thread presenter([&] {
    for (int i = 0; i < 3; ++i) screen().Present(frame.data());
  });
  uint64_t seen = headless::WaitForFrame(before, kHang);
  // The wait may return after the first of the three frames, so only growth is certain here; the
  // exact count is checked once the presenter has been joined.
  EXPECT_GT(seen, before);
  presenter.join();
  EXPECT_EQ(headless::FrameCount(), before + 3);
  EXPECT_EQ(headless::FrontPixel(239, 319), 0x1234);
  // Outside the panel there is nothing to read.
  EXPECT_EQ(headless::FrontPixel(240, 0), 0);
  EXPECT_EQ(headless::FrontPixel(-1, 5), 0);
}

// The first frame after Open is shown whatever it holds; after it only a
// frame that differs replaces the front buffer and ends the host thread's
// wait. Every frame is counted, in any layout.
TEST_F(HeadlessScreenTest, OnlyAChangedFrameIsShownAndWakesTheHostThread) {
  for (ScreenRotation rotation : {ScreenRotation::None, ScreenRotation::Clockwise90}) {
    SCOPED_TRACE(int(rotation));
    screen().Close();
    headless::SetRotation(rotation);
    ASSERT_EQ(screen().Open(FakeWindow(), u"Test", IconImage{}), S_OK);
    screen().WaitForEvents(0);
    const FramebufferLayout layout = LayoutFor(rotation);
    std::vector<uint16_t> frame(kScreenPixels, 0);
    const uint64_t frames = headless::FrameCount(), shown = headless::ShownFrameCount();

    auto presentEndsTheWait = [&] {
      screen().Present(frame.data());
      const auto start = Clock::now();
      screen().WaitForEvents(kHang);
      return Clock::now() - start < std::chrono::milliseconds(kHang / 2);
    };
    EXPECT_TRUE(presentEndsTheWait()) << "the first frame, black as the panel";
    EXPECT_EQ(headless::ShownFrameCount(), shown + 1);

    screen().Present(frame.data());
    auto start = Clock::now();
    screen().WaitForEvents(50);
    EXPECT_GE(Clock::now() - start, 50ms) << "an unchanged frame woke the host thread";
    EXPECT_EQ(headless::ShownFrameCount(), shown + 1);
    EXPECT_EQ(headless::FrameCount(), frames + 2);

    // One pixel differs: the bottom right corner of the panel.
    std::memcpy(reinterpret_cast<uint8_t*>(frame.data()) + layout.origin +
                    ptrdiff_t(kScreenHeight - 1) * layout.yPitch +
                    ptrdiff_t(kScreenWidth - 1) * layout.xPitch,
                "\x34\x12", 2);
    EXPECT_TRUE(presentEndsTheWait());
    EXPECT_EQ(headless::ShownFrameCount(), shown + 2);
    EXPECT_EQ(headless::FrontPixel(kScreenWidth - 1, kScreenHeight - 1), 0x1234);
    EXPECT_EQ(headless::FrameCount(), frames + 3);
  }
}

// Every layout covers the block exactly once, and a frame drawn through it
// reads back as the same portrait picture.
TEST_F(HeadlessScreenTest, EveryRotationReadsBackInPortrait) {
  const ScreenRotation rotations[] = {ScreenRotation::None, ScreenRotation::Clockwise90,
                                      ScreenRotation::Half, ScreenRotation::Clockwise270};
  for (ScreenRotation rotation : rotations) {
    SCOPED_TRACE(int(rotation));
    FramebufferLayout layout = LayoutFor(rotation);
    std::set<int64_t> offsets;
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        offsets.insert(int64_t(layout.origin) + int64_t(y) * layout.yPitch +
                       int64_t(x) * layout.xPitch);
      }
    }
    ASSERT_EQ(offsets.size(), kScreenPixels);
    ASSERT_EQ(*offsets.begin(), 0);
    ASSERT_EQ(*offsets.rbegin(), int64_t(kScreenPixels - 1) * 2);

    screen().Close();
    headless::SetRotation(rotation);
    ASSERT_EQ(screen().Open(FakeWindow(), u"Test", IconImage{}), S_OK);
    FramebufferLayout used = screen().Layout();
    EXPECT_EQ(used.xPitch, layout.xPitch);
    EXPECT_EQ(used.yPitch, layout.yPitch);
    EXPECT_EQ(used.origin, layout.origin);

    screen().Present(FrameIn(layout).data());
    std::vector<uint16_t> front = headless::FrontBuffer();
    ASSERT_EQ(front.size(), kScreenPixels);
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        ASSERT_EQ(front[size_t(y) * kScreenWidth + size_t(x)], Pattern(x, y))
            << "first bad pixel at " << x << "," << y;
      }
    }
    EXPECT_EQ(headless::FrontPixel(17, 300), Pattern(17, 300));
  }
  // The landscape layouts exchange the pitches.
  EXPECT_EQ(std::abs(LayoutFor(ScreenRotation::Clockwise90).xPitch), kScreenHeight * 2);
  EXPECT_EQ(std::abs(LayoutFor(ScreenRotation::Clockwise270).yPitch), 2);
}

class TempDir {
 public:
  const std::string& path() const { return path_; }

 private:
  // Must be declared before path_, which is initialised from it: members are initialised in the
  // order of their declaration.
  testsupport::PrivateFolder folder_{"headless"};
  std::string path_ = folder_.str();
};

TEST_F(HeadlessScreenTest, PngHoldsTheFrameScaled) {
  // Pure red, green, blue and white quarters, and one odd pixel.
  std::vector<uint16_t> frame(kScreenPixels);
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      // Each quarter has its own colour, so a picture that is mirrored or has red and blue
      // exchanged fails at the corners.
      uint16_t p = y < 160 ? (x < 120 ? 0xF800 : 0x07E0) : (x < 120 ? 0x001F : 0xFFFF);
      frame[size_t(y) * kScreenWidth + size_t(x)] = p;
    }
  }
  frame[0] = 0x8410;  // mid grey: 16/31, 32/63, 16/31
  screen().Present(frame.data());

  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string path = dir.path() + "/frame.png";
  ASSERT_TRUE(headless::WritePng(path, 2));

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
  ASSERT_EQ(image.width, 480u);
  ASSERT_EQ(image.height, 640u);
  image.format = PNG_FORMAT_RGB;
  // The size depends on the format, so the format is set first: 480 by 640 pixels of three bytes.
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  auto at = [&](int x, int y) {
    const uint8_t* p = &rgb[(size_t(y) * 480 + size_t(x)) * 3];
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  using RGB = std::array<int, 3>;
  // Each channel is stretched to 0..255 and rounded: 16/31 of 255 is 131.6 and gives 132, 32/63 is
  // 129.5 and gives 130.
  EXPECT_EQ(at(0, 0), (RGB{132, 130, 132}));
  EXPECT_EQ(at(1, 1), (RGB{132, 130, 132}));  // scaled: the pixel is 2x2
  // At scale 2 this is the panel's pixel (1, 0), the first one after the grey.
  EXPECT_EQ(at(2, 0), (RGB{255, 0, 0}));
  EXPECT_EQ(at(479, 0), (RGB{0, 255, 0}));
  EXPECT_EQ(at(0, 639), (RGB{0, 0, 255}));
  EXPECT_EQ(at(479, 639), (RGB{255, 255, 255}));

  // A scale of 0 is refused, and a folder that does not exist is not created; both are reported by
  // the result.
  EXPECT_FALSE(headless::WritePng(path, 0));
  EXPECT_FALSE(headless::WritePng(dir.path() + "/missing/frame.png"));
}

TEST_F(HeadlessScreenTest, MessageBoxesAreRecordedAsUtf8) {
  // Boxes recorded by earlier tests are still in the list, so only its growth and last entry are
  // checked.
  size_t before = headless::MessageBoxes().size();
  screen().ShowMessageBox(u"Error", u"Gr\u00fc\u00dfe \u20ac");
  std::vector<std::string> boxes = headless::MessageBoxes();
  ASSERT_EQ(boxes.size(), before + 1);
  // Title and text are joined by a colon and a space. The literal is split before the e because
  // the hex escape in front of it would take it as another digit.
  EXPECT_EQ(boxes.back(),
            "Error: Gr\xc3\xbc\xc3\x9f"
            "e \xe2\x82\xac");
}

}  // namespace
}  // namespace platform
