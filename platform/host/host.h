// What the device-screen hosts share (headless and the SDL window on
// Linux, the browser page in the web build): the choice between them, the
// conversion of a framebuffer in any layout to the portrait panel, the
// widening of its pixels to 8-bit channels, UTF-16 to UTF-8 for their
// texts, and the processes of the SDL window's message boxes. Their input
// queue and wake are event_queue.h.
#ifndef TIPSOGRAPH_PLATFORM_HOST_HOST_H
#define TIPSOGRAPH_PLATFORM_HOST_HOST_H

#include <platform/device_screen.h>

#include <cstdint>
#include <string>

#include "../src/utf8.h"

namespace platform::host {

// The Linux build's two hosts, each made on first use and kept for the
// process.
DeviceScreen& Headless();
DeviceScreen& Sdl();
// The browser page's canvas (the web build's only host).
DeviceScreen& Web();

// Marks the headless screen as the process's screen (headless::Select).
void SelectHeadless();

// Copies a framebuffer scanned in `layout` to `portrait` (kScreenPixels
// words, rows top down). The layout must come from LayoutFor.
void ToPortrait(const uint16_t* framebuffer, const FramebufferLayout& layout, uint16_t* portrait);

// A 5-6-5 pixel widened to 8 bits a channel, each channel's high bits
// repeated in its low ones, so that full intensity stays 255.
struct Rgb888 {
  uint8_t r;
  uint8_t g;
  uint8_t b;
};
constexpr Rgb888 ExpandRgb565(uint16_t pixel) {
  const uint32_t r = pixel >> 11, g = (pixel >> 5) & 0x3Fu, b = pixel & 0x1Fu;
  return {uint8_t((r << 3) | (r >> 2)), uint8_t((g << 2) | (g >> 4)), uint8_t((b << 3) | (b >> 2))};
}

// UTF-16 to UTF-8 for the desktop's and the page's texts (unpaired
// surrogates become U+FFFD, null gives "").
using text::Utf8;

// Held while a message box is up. Every process forked meanwhile (a box
// that SDL shows from a copy of the program, or a helper program it starts)
// gets the default actions of SIGINT, SIGTERM and SIGHUP back, is killed
// when the program ends, and can be ended by CloseBoxes. Boxes may nest.
class BoxScope {
 public:
  BoxScope();
  ~BoxScope();
  BoxScope(const BoxScope&) = delete;
  BoxScope& operator=(const BoxScope&) = delete;

  // CloseBoxes was called while this box was up, or before.
  bool Closed() const;
  // CloseBoxes was called before this box: it is not to be shown at all.
  bool ClosedAlready() const { return closedAlready_; }

 private:
  bool active_ = false;
  bool closedAlready_ = false;
};

// Any thread: ends the processes of every box that is up, as the box's OK
// would, and makes any process forked for them from now on end at once;
// every box from now on is closed as it comes. False when no box is up.
bool CloseBoxes();

}  // namespace platform::host

#endif
