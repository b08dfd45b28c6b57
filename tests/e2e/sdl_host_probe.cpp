// Drives the SDL2 device screen by hand for sdl_host.sh: opens the window
// with a title and an icon, presents one frame from another thread, then
// prints every host event it receives, one a line, until Escape or the
// close command.
//
// Output: "open failed" (exit 2) when there is no display server; else "scale N", "ready" once the
// frame is on the screen, then lines such as "down X Y", "up X Y", "move X Y", "keydown VK REPEAT",
// "close".
#include <platform/device_screen.h>

#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Left half red, right half blue, a green square at (100..119, 150..169).
std::vector<uint16_t> Frame() {
  std::vector<uint16_t> frame(platform::kScreenPixels);
  for (int y = 0; y < platform::kScreenHeight; ++y) {
    for (int x = 0; x < platform::kScreenWidth; ++x) {
      uint16_t p = x < 120 ? 0xF800 : 0x001F;
      if (x >= 100 && x < 120 && y >= 150 && y < 170) p = 0x07E0;
      frame[size_t(y) * platform::kScreenWidth + size_t(x)] = p;
    }
  }
  return frame;
}

// 16x16: opaque white with a transparent top-left quarter.
std::vector<uint8_t> IconPixels() {
  std::vector<uint8_t> rgba(16 * 16 * 4, 255);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) rgba[size_t(y * 16 + x) * 4 + 3] = 0;
  }
  return rgba;
}

}  // namespace

int main(int argc, char** argv) {
  platform::DeviceScreen& screen = platform::TheDeviceScreen();
  // "nodisplay": with no display server, a box goes to stderr, a wait
  // without a window ends at its timeout, and the screen fails to open.
  // "box": a message box before any window, then "box closed".
  if (argc > 1 && std::strcmp(argv[1], "box") == 0) {
    screen.ShowMessageBox(u"Probe box", u"Closed with Return");
    std::printf("box closed\n");
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "nodisplay") == 0) {
    screen.ShowMessageBox(u"Probe", u"no dialog");
    screen.Wake();
    screen.WaitForEvents(INFINITE);
    screen.WaitForEvents(10);
  }
  const std::vector<uint8_t> iconPixels = IconPixels();
  platform::IconImage icon{16, 16, iconPixels.data()};
  HWND window = reinterpret_cast<HWND>(uintptr_t(0x100));
  if (FAILED(screen.Open(window, u"Tipsograph probe", icon))) {
    std::printf("open failed\n");
    return 2;
  }
  std::printf("scale %d\n", screen.Scale());

  const std::vector<uint16_t> frame = Frame();
  std::thread presenter([&] { screen.Present(frame.data()); });
  presenter.join();
  screen.WaitForEvents(5000);
  platform::HostEvent event;
  std::vector<platform::HostEvent> early;
  while (screen.PollEvent(&event)) early.push_back(event);
  screen.Raise();
  std::printf("ready\n");
  std::fflush(stdout);

  bool done = false;
  auto report = [&](const platform::HostEvent& e) {
    using Kind = platform::HostEvent::Kind;
    switch (e.kind) {
      case Kind::StylusDown:
        std::printf("down %d %d\n", e.x, e.y);
        break;
      case Kind::StylusUp:
        std::printf("up %d %d\n", e.x, e.y);
        break;
      case Kind::StylusMove:
        std::printf("move %d %d\n", e.x, e.y);
        break;
      case Kind::KeyDown:
      case Kind::KeyUp:
        std::printf("%s %u %d\n", e.kind == Kind::KeyDown ? "keydown" : "keyup", e.key,
                    e.repeat ? 1 : 0);
        if (e.kind == Kind::KeyUp && e.key == VK_ESCAPE) done = true;
        break;
      case Kind::Close:
        std::printf("close\n");
        done = true;
        break;
    }
    std::fflush(stdout);
  };
  for (const auto& e : early) report(e);
  while (!done) {
    screen.WaitForEvents(INFINITE);
    while (!done && screen.PollEvent(&event)) report(event);
  }
  screen.Close();
  return 0;
}
