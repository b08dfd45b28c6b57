// What the two device-screen hosts share: the choice between them, the
// conversion of a framebuffer in any layout to the portrait panel, and
// UTF-16 to UTF-8 for the desktop's texts.
#ifndef TIPSOGRAPH_PLATFORM_HOST_HOST_H
#define TIPSOGRAPH_PLATFORM_HOST_HOST_H

#include <platform/device_screen.h>

#include <cstdint>
#include <string>

namespace platform::host {

// The two hosts, each made on first use and kept for the process.
DeviceScreen& Headless();
DeviceScreen& Sdl();
// The browser page's canvas (the web build's only host).
DeviceScreen& Web();

// Marks the headless screen as the process's screen (headless::Select).
void SelectHeadless();

// Copies a framebuffer scanned in `layout` to `portrait` (kScreenPixels
// words, rows top down). The layout must come from LayoutFor.
void ToPortrait(const uint16_t* framebuffer, const ScreenLayout& layout, uint16_t* portrait);

// UTF-16 to UTF-8; unpaired surrogates become U+FFFD. Null gives "".
std::string Utf8(const WCHAR* text);

}  // namespace platform::host

#endif
