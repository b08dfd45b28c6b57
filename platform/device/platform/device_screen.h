// The device screen: the framebuffer the graphics kit flips into and the
// stylus, keys and close button that come back from it. One interface,
// three hosts, all in platform/host: an SDL2 window or memory only on
// Linux, the page's canvas in the web build. (The Windows form draws into
// the program's own window instead and has no device screen.)
//
// Threads: Open, Close, PollEvent, WaitForEvents, Raise and ShowMessageBox
// are called on the thread that opened the screen (the "host thread");
// Present and Wake may be called from any thread.
#ifndef TIPSOGRAPH_PLATFORM_DEVICE_SCREEN_H
#define TIPSOGRAPH_PLATFORM_DEVICE_SCREEN_H

#include <windows.h>

#include <platform/panel_geometry.h>

#include <cstddef>
#include <cstdint>

namespace platform {

// How the framebuffer memory is scanned: pixel (x, y) of the portrait panel
// is the 16-bit RGB 5-6-5 word at byte offset origin + y * yPitch + x * xPitch
// of a block of kScreenPixels words. A plain panel has xPitch 2 and yPitch
// 480; a panel scanned in landscape has the pitches exchanged, and one of
// them may be negative.
struct FramebufferLayout {
  int32_t xPitch;
  int32_t yPitch;
  int32_t origin;
};

enum class ScreenRotation { None, Clockwise90, Half, Clockwise270 };
FramebufferLayout LayoutFor(ScreenRotation rotation);

struct HostEvent {
  enum class Kind {
    StylusDown,  // x, y in panel pixels
    StylusUp,
    StylusMove,
    KeyDown,  // key: a virtual-key code; repeat: the key was already down
    KeyUp,
    Close,  // the window's close button, or the host asked to quit
  };
  Kind kind;
  int32_t x;
  int32_t y;
  uint32_t key;
  bool repeat;
};

// Decoded window icon: straight RGBA, 4 bytes a pixel, rows top down.
struct IconImage {
  int32_t width = 0;
  int32_t height = 0;
  const uint8_t* rgba = nullptr;
};

class DeviceScreen {
 public:
  virtual ~DeviceScreen() = default;

  // Shows the panel for the given window (its title and icon). Returns 0,
  // or a negative code (E_FAIL when no display server can be reached).
  virtual HRESULT Open(HWND window, const WCHAR* title, const IconImage& icon) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // The window the panel was opened for; input is posted to it.
  virtual HWND Window() const = 0;
  virtual FramebufferLayout Layout() const = 0;

  // Hands a whole framebuffer (kScreenPixels words in Layout()) to the
  // panel. Any thread. The first frame after Open, and then every frame
  // that differs from the last one handed over, is copied and shown and
  // wakes the host thread; an equal one changes nothing and wakes nobody.
  // The caller may reuse the memory on return.
  virtual void Present(const uint16_t* framebuffer) = 0;

  // Host thread: takes the next input event, if any.
  virtual bool PollEvent(HostEvent* event) = 0;
  // Host thread: blocks until input arrives, Wake is called, a changed
  // frame is presented, or the timeout in milliseconds passes (INFINITE: no
  // limit).
  virtual void WaitForEvents(DWORD timeoutMs) = 0;
  // Any thread: ends the current or next WaitForEvents at once.
  virtual void Wake() = 0;

  // Host thread: brings the window to the front of the desktop.
  virtual void Raise() = 0;
  // Host thread: a modal box that returns when it is closed.
  virtual void ShowMessageBox(const WCHAR* title, const WCHAR* text) = 0;
  // Host thread: the panel's size on the desktop, in desktop pixels per
  // panel pixel (1 when there is no desktop window).
  virtual int Scale() const = 0;
};

// The process's screen: the headless one when TIPSOGRAPH_HOST=headless is
// set in the environment, else the SDL2 window; in the web build, the page.
DeviceScreen& TheDeviceScreen();

// Any thread, the signal watcher's too: closes every message box that is up
// as its OK would, so that ShowMessageBox returns, and every box shown from
// now on as it comes; false when none is up.
bool CloseMessageBoxes();

}  // namespace platform

#endif
