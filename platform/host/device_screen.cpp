// The choice of host, the framebuffer layouts of the panel, and the helpers
// both hosts use.
#include "host.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

std::atomic<bool> headlessSelected{false};

[[maybe_unused]] bool HeadlessAskedForByEnvironment() {
  const char* host = std::getenv("TIPSOGRAPH_HOST");
  return host != nullptr && std::strcmp(host, "headless") == 0;
}

}  // namespace

// The headless screen is only ever taken when asked for by name; anything
// else, an unknown value included, is the desktop window.
DeviceScreen& TheDeviceScreen() {
#ifdef __EMSCRIPTEN__
  // In a browser the page is the one screen there is.
  return host::Web();
#else
  if (headlessSelected.load(std::memory_order_acquire) || HeadlessAskedForByEnvironment()) {
    return host::Headless();
  }
  return host::Sdl();
#endif
}

// Offsets are in bytes. A panel scanned in landscape holds 320 words a row.
ScreenLayout LayoutFor(ScreenRotation rotation) {
  constexpr int32_t kPortraitRow = kScreenWidth * 2;
  constexpr int32_t kLandscapeRow = kScreenHeight * 2;
  switch (rotation) {
    case ScreenRotation::None:
      return {2, kPortraitRow, 0};
    case ScreenRotation::Clockwise90:
      // Portrait (x, y) is landscape column 319 - y of row x.
      return {kLandscapeRow, -2, (kScreenHeight - 1) * 2};
    case ScreenRotation::Half:
      return {-2, -kPortraitRow, int32_t(kScreenPixels - 1) * 2};
    case ScreenRotation::Clockwise270:
      // Portrait (x, y) is landscape column y of row 239 - x.
      return {-kLandscapeRow, 2, (kScreenWidth - 1) * kLandscapeRow};
  }
  return {2, kPortraitRow, 0};
}

namespace host {

void SelectHeadless() {
  headlessSelected.store(true, std::memory_order_release);
}

void ToPortrait(const uint16_t* framebuffer, const ScreenLayout& layout, uint16_t* portrait) {
  if (layout.xPitch == 2 && layout.yPitch == kScreenWidth * 2 && layout.origin == 0) {
    std::memcpy(portrait, framebuffer, kScreenPixels * sizeof(uint16_t));
    return;
  }
  const auto* base = reinterpret_cast<const uint8_t*>(framebuffer);
  for (int y = 0; y < kScreenHeight; ++y) {
    const uint8_t* row = base + layout.origin + ptrdiff_t(y) * layout.yPitch;
    for (int x = 0; x < kScreenWidth; ++x) {
      uint16_t word;
      std::memcpy(&word, row + ptrdiff_t(x) * layout.xPitch, sizeof word);
      portrait[size_t(y) * kScreenWidth + size_t(x)] = word;
    }
  }
}

std::string Utf8(const WCHAR* text) {
  std::string out;
  if (text == nullptr) return out;
  for (size_t i = 0; text[i] != 0; ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(text[i + 1]) - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace host
}  // namespace platform
