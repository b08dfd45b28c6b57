// The choice of host, the framebuffer layouts of the panel, and the helpers
// the hosts share.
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
FramebufferLayout LayoutFor(ScreenRotation rotation) {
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

void ToPortrait(const uint16_t* framebuffer, const FramebufferLayout& layout, uint16_t* portrait) {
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

}  // namespace host
}  // namespace platform
