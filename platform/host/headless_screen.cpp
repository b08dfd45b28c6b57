// The memory-only device screen: the panel is a block of memory, input comes
// from the calls of platform::headless, and every frame is counted so that
// a test can wait for it. Only a frame that differs from the one shown
// replaces it and wakes the host thread.
#include <platform/headless.h>
#include <png.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "../src/file_save.h"
#include "event_queue.h"
#include "host.h"

namespace platform {
namespace {

class HeadlessScreen final : public DeviceScreen {
 public:
  HeadlessScreen() : front_(kScreenPixels, 0), turned_(kScreenPixels, 0) {}

  HRESULT Open(HWND window, const WCHAR*, const IconImage&) override {
    std::lock_guard lock(mutex_);
    layout_ = nextLayout_;
    open_ = true;
    shownSinceOpen_ = false;
    queue_.Open(window);
    return S_OK;
  }

  // Input nobody will take any more is dropped, so that it cannot reach a
  // later window. The last frame stays readable.
  void Close() override {
    std::lock_guard lock(mutex_);
    open_ = false;
    queue_.Close();
  }

  bool IsOpen() const override { return queue_.IsOpen(); }
  HWND Window() const override { return queue_.Window(); }

  FramebufferLayout Layout() const override {
    std::lock_guard lock(mutex_);
    return open_ ? layout_ : nextLayout_;
  }

  void Present(const uint16_t* framebuffer) override {
    constexpr size_t kBytes = kScreenPixels * sizeof(uint16_t);
    const FramebufferLayout plain = LayoutFor(ScreenRotation::None);
    bool changed = false;
    {
      std::lock_guard lock(mutex_);
      ++frames_;
      const bool portrait = layout_.xPitch == plain.xPitch && layout_.yPitch == plain.yPitch &&
                            layout_.origin == plain.origin;
      // The first frame after Open is shown whatever it holds.
      if (portrait) {
        changed = !shownSinceOpen_ || std::memcmp(front_.data(), framebuffer, kBytes) != 0;
        if (changed) std::memcpy(front_.data(), framebuffer, kBytes);
      } else {
        host::ToPortrait(framebuffer, layout_, turned_.data());
        changed = !shownSinceOpen_ || std::memcmp(front_.data(), turned_.data(), kBytes) != 0;
        if (changed) front_.swap(turned_);
      }
      if (changed) {
        ++shown_;
        shownSinceOpen_ = true;
      }
    }
    if (changed) queue_.Wake();
    frame_.notify_all();
  }

  bool PollEvent(HostEvent* event) override { return queue_.Poll(event); }
  void WaitForEvents(DWORD timeoutMs) override { queue_.Wait(timeoutMs); }
  void Wake() override { queue_.Wake(); }

  void Raise() override {}

  // Returns without waiting for an answer; the text is kept for Boxes.
  void ShowMessageBox(const WCHAR* title, const WCHAR* text) override {
    std::string line = host::Utf8(title) + ": " + host::Utf8(text);
    std::fprintf(stderr, "%s\n", line.c_str());
    std::lock_guard lock(mutex_);
    boxes_.push_back(std::move(line));
  }

  int Scale() const override { return 1; }

  // The test side.

  void Inject(const HostEvent& event) { queue_.Push(event); }
  bool WaitInputHandled(DWORD timeoutMs) { return queue_.WaitHandled(timeoutMs); }

  void SetNextLayout(FramebufferLayout layout) {
    std::lock_guard lock(mutex_);
    nextLayout_ = layout;
  }

  uint64_t FrameCount() const {
    std::lock_guard lock(mutex_);
    return frames_;
  }

  uint64_t ShownCount() const {
    std::lock_guard lock(mutex_);
    return shown_;
  }

  // The result is the current count on a timeout too, so the caller tells the cases apart by
  // comparing: with seen 5, a return of 6 means a new frame and 5 means the time ran out.
  uint64_t WaitForFrame(uint64_t seen, uint32_t timeoutMs) {
    std::unique_lock lock(mutex_);
    frame_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return frames_ > seen; });
    return frames_;
  }

  // Returns a copy made under the lock, which later frames cannot alter.
  std::vector<uint16_t> Front() const {
    std::lock_guard lock(mutex_);
    return front_;
  }

  uint16_t FrontPixel(int x, int y) const {
    // A point off the panel gives 0, the same value as a black pixel.
    if (x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight) return 0;
    std::lock_guard lock(mutex_);
    return front_[size_t(y) * kScreenWidth + size_t(x)];
  }

  std::vector<std::string> Boxes() const {
    std::lock_guard lock(mutex_);
    return boxes_;
  }

 private:
  // The test side's input is queued whether a window is open or not; a
  // close drops it.
  host::EventQueue queue_{host::EventQueue::WhileClosed::Keep};
  mutable std::mutex mutex_;
  std::condition_variable frame_;  // WaitForFrame
  std::vector<uint16_t> front_;    // portrait
  std::vector<uint16_t> turned_;   // a frame of another layout, turned upright
  std::vector<std::string> boxes_;
  FramebufferLayout layout_ = LayoutFor(ScreenRotation::None);
  FramebufferLayout nextLayout_ = LayoutFor(ScreenRotation::None);
  uint64_t frames_ = 0;
  uint64_t shown_ = 0;  // frames that changed the front buffer
  bool open_ = false;   // the layout of Open holds
  bool shownSinceOpen_ = false;
};

HeadlessScreen& Screen() {
  static HeadlessScreen* screen = new HeadlessScreen;  // outlives every thread
  return *screen;
}

void Inject(HostEvent::Kind kind, int x, int y, uint32_t key = 0, bool repeat = false) {
  Screen().Inject(HostEvent{kind, x, y, key, repeat});
}

// The frame as the bytes of an 8-bit RGB PNG file; empty on failure.
std::string EncodePng(const std::vector<uint16_t>& front, int scale) {
  const size_t width = size_t(kScreenWidth) * size_t(scale);
  const size_t height = size_t(kScreenHeight) * size_t(scale);
  std::vector<uint8_t> rgb(width * height * 3);
  for (size_t y = 0; y < height; ++y) {
    for (size_t x = 0; x < width; ++x) {
      const host::Rgb888 c =
          host::ExpandRgb565(front[(y / size_t(scale)) * kScreenWidth + x / size_t(scale)]);
      uint8_t* out = &rgb[(y * width + x) * 3];
      out[0] = c.r;
      out[1] = c.g;
      out[2] = c.b;
    }
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(width);
  image.height = png_uint_32(height);
  image.format = PNG_FORMAT_RGB;
  const auto stride = png_int_32(width * 3);
  png_alloc_size_t size = 0;
  std::string bytes;
  // The first call only measures.
  if (png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), stride, nullptr) != 0) {
    bytes.resize(size);
    if (png_image_write_to_memory(&image, bytes.data(), &size, 0, rgb.data(), stride, nullptr) ==
        0) {
      size = 0;
    }
    bytes.resize(size);
  }
  png_image_free(&image);
  return bytes;
}

}  // namespace

namespace host {
DeviceScreen& Headless() {
  return Screen();
}
}  // namespace host

namespace headless {

void Select() {
  host::SelectHeadless();
}
void SetRotation(ScreenRotation rotation) {
  // Takes effect at the next Open; a window already open keeps its layout.
  Screen().SetNextLayout(LayoutFor(rotation));
}

void StylusDown(int x, int y) {
  Inject(HostEvent::Kind::StylusDown, x, y);
}
void StylusUp(int x, int y) {
  Inject(HostEvent::Kind::StylusUp, x, y);
}
void StylusMove(int x, int y) {
  Inject(HostEvent::Kind::StylusMove, x, y);
}
// The two events are queued under separate locks, so input injected by another thread can fall
// between them.
void Tap(int x, int y) {
  StylusDown(x, y);
  StylusUp(x, y);
}
void Key(uint32_t virtualKey, bool down, bool repeat) {
  Inject(down ? HostEvent::Kind::KeyDown : HostEvent::Kind::KeyUp, 0, 0, virtualKey, repeat);
}
void CloseButton() {
  Inject(HostEvent::Kind::Close, 0, 0);
}

bool WaitForInputHandled(uint32_t timeoutMs) {
  return Screen().WaitInputHandled(timeoutMs);
}

uint64_t FrameCount() {
  return Screen().FrameCount();
}
uint64_t WaitForFrame(uint64_t seen, uint32_t timeoutMs) {
  return Screen().WaitForFrame(seen, timeoutMs);
}
uint64_t ShownFrameCount() {
  return Screen().ShownCount();
}

std::vector<uint16_t> FrontBuffer() {
  return Screen().Front();
}
uint16_t FrontPixel(int x, int y) {
  return Screen().FrontPixel(x, y);
}

bool WritePng(const std::string& path, int scale, std::string* why) {
  std::string reason;
  // A caller that wants no reason gets a local string instead, so the lines below can write
  // through why unchecked.
  if (why == nullptr) why = &reason;
  // The assignment runs first and the comma then yields false as the result. The limit also bounds
  // the pixel buffer: at 16 it is 3840 x 5120 x 3 bytes, about 59 million.
  if (scale < 1 || scale > 16) return *why = "the scale is not 1 to 16", false;
  // Encoding works on Front's copy, so Present is not held up meanwhile.
  const std::string bytes = EncodePng(Screen().Front(), scale);
  if (bytes.empty()) return *why = "the picture could not be made", false;
  return files::WriteWhole(path, bytes, why);
}

std::vector<std::string> MessageBoxes() {
  return Screen().Boxes();
}

bool IsOpen() {
  return Screen().IsOpen();
}

}  // namespace headless
}  // namespace platform
