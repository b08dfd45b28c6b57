// The device screen as a desktop window: the panel integer-scaled and
// letterboxed in a resizable SDL2 window, drawn by our own scaler straight
// into the window's surface. No renderer is made, so no GL driver is
// loaded: on a desktop without an accelerated one (a virtual X server, a
// remote display) a software GL costs a dozen threads and most of the
// process's memory, and the picture only changes after a tap anyway.
//
// Every SDL call is made on the host thread. Present, from any thread,
// compares the frame with the last one handed over; only a different frame
// is copied under a lock and announced with a user event (SDL's queue may
// be pushed to from any thread), so an unchanged screen never wakes the
// host thread. The host thread scales and shows it when it next waits or
// polls, and again whenever the window is exposed or resized.
//
// TIPSOGRAPH_SCALE=1..8 sets the window's initial scale (default 2); the
// panel's placement in the window is panel_geometry.h's, as on Windows.
#include <SDL.h>
#include <platform/panel_geometry.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "host.h"
#include "x11_errors.h"

namespace platform {
namespace {

// Letters and digits are their upper-case ASCII codes.
uint32_t VirtualKey(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return uint32_t('A' + (key - SDLK_a));
  if (key >= SDLK_0 && key <= SDLK_9) return uint32_t('0' + (key - SDLK_0));
  if (key >= SDLK_F1 && key <= SDLK_F12) return uint32_t(VK_F1 + (key - SDLK_F1));
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return VK_RETURN;
    case SDLK_ESCAPE:
      return VK_ESCAPE;
    case SDLK_SPACE:
      return VK_SPACE;
    case SDLK_BACKSPACE:
      return VK_BACK;
    case SDLK_TAB:
      return VK_TAB;
    case SDLK_DELETE:
      return VK_DELETE;
    case SDLK_LEFT:
      return VK_LEFT;
    case SDLK_RIGHT:
      return VK_RIGHT;
    case SDLK_UP:
      return VK_UP;
    case SDLK_DOWN:
      return VK_DOWN;
    case SDLK_HOME:
      return VK_HOME;
    case SDLK_END:
      return VK_END;
    case SDLK_PAGEUP:
      return VK_PRIOR;
    case SDLK_PAGEDOWN:
      return VK_NEXT;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
      return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
      return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT:
      return VK_MENU;
    default:
      return 0;
  }
}

class SdlScreen final : public DeviceScreen {
 public:
  SdlScreen() : shown_(kScreenPixels, 0), pending_(kScreenPixels, 0) {}

  HRESULT Open(HWND window, const WCHAR* title, const IconImage& icon) override {
    if (window_ != nullptr) Close();
    // The platform turns SIGINT, SIGTERM and SIGHUP into the close command.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The window's close button is reported once, as the window's event.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // The window's own framebuffer (shared memory with the X server), not
    // one emulated with a GL texture. SDL_FRAMEBUFFER_ACCELERATION in the
    // environment still decides.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    // A desktop's display server or nothing: SDL would otherwise fall back
    // to drawing off screen, where nobody sees the window. SDL_VIDEODRIVER
    // in the environment still decides.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11,wayland", SDL_HINT_DEFAULT);
    // Before SDL's video starts: SDL keeps the handler it finds and puts it
    // back when its video ends, which is when that late error is read.
    host::IgnoreLateWakeupErrors();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      std::fprintf(stderr, "tipsograph: no display: %s\n", SDL_GetError());
      return E_FAIL;
    }
    if (frameEvent_ == Uint32(-1)) frameEvent_ = SDL_RegisterEvents(1);
    const int scale = RequestedScale();
    sdlWindow_ = SDL_CreateWindow(host::Utf8(title).c_str(), SDL_WINDOWPOS_UNDEFINED,
                                  SDL_WINDOWPOS_UNDEFINED, kScreenWidth * scale,
                                  kScreenHeight * scale, SDL_WINDOW_RESIZABLE);
    if (sdlWindow_ != nullptr) {
      SDL_SetWindowMinimumSize(sdlWindow_, kScreenWidth, kScreenHeight);
    }
    if (sdlWindow_ == nullptr || SDL_GetWindowSurface(sdlWindow_) == nullptr ||
        frameEvent_ == Uint32(-1)) {
      std::fprintf(stderr, "tipsograph: cannot create the window: %s\n", SDL_GetError());
      Teardown();
      return E_FAIL;
    }
    SetIcon(icon);
    window_ = window;
    stylusDown_ = false;
    std::fill(shown_.begin(), shown_.end(), uint16_t(0));
    {
      std::lock_guard lock(mutex_);
      open_ = true;
      handedOver_ = false;
      framePending_ = false;
      eventQueued_ = false;
    }
    Draw();
    return S_OK;
  }

  void Close() override {
    if (window_ == nullptr && sdlWindow_ == nullptr) return;
    {
      std::lock_guard lock(mutex_);
      open_ = false;
    }
    Teardown();
    window_ = nullptr;
    events_.clear();
  }

  bool IsOpen() const override { return window_ != nullptr; }
  HWND Window() const override { return window_; }
  FramebufferLayout Layout() const override { return LayoutFor(ScreenRotation::None); }

  // The last frame handed over is the pending one, or else the one shown
  // (which only the host thread's swap, under the lock, replaces).
  void Present(const uint16_t* framebuffer) override {
    constexpr size_t kBytes = kScreenPixels * sizeof(uint16_t);
    std::lock_guard lock(mutex_);
    if (!open_) return;
    const std::vector<uint16_t>& last = framePending_ ? pending_ : shown_;
    if (handedOver_ && std::memcmp(last.data(), framebuffer, kBytes) == 0) return;
    handedOver_ = true;
    std::memcpy(pending_.data(), framebuffer, kBytes);
    framePending_ = true;
    PushLocked();
  }

  bool PollEvent(HostEvent* event) override {
    Pump();
    if (events_.empty()) return false;
    *event = events_.front();
    events_.pop_front();
    return true;
  }

  void WaitForEvents(DWORD timeoutMs) override {
    if (window_ == nullptr) {
      // No window, no SDL events: only a wake or the timeout ends the wait.
      std::unique_lock lock(mutex_);
      auto woken = [this] { return woken_.load(); };
      if (timeoutMs == INFINITE) {
        closedWake_.wait(lock, woken);
      } else {
        closedWake_.wait_for(lock, std::chrono::milliseconds(timeoutMs), woken);
      }
      woken_.store(false);
      return;
    }
    if (woken_.exchange(false) || !events_.empty()) {
      Pump();
      return;
    }
    SDL_Event event;
    int got = timeoutMs == INFINITE
                  ? SDL_WaitEvent(&event)
                  : SDL_WaitEventTimeout(&event, int(std::min<DWORD>(timeoutMs, INT_MAX)));
    if (got) Handle(event);
    Pump();
    woken_.store(false);
  }

  void Wake() override {
    {
      std::lock_guard lock(mutex_);
      woken_.store(true);
      if (open_) PushLocked();
    }
    closedWake_.notify_all();
  }

  void Raise() override {
    if (sdlWindow_ == nullptr) return;
    if (SDL_GetWindowFlags(sdlWindow_) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(sdlWindow_);
    SDL_RaiseWindow(sdlWindow_);
  }

  // SDL shows a simple box with or without its video system; without a
  // display server it fails and the text goes to stderr. SDL puts the box
  // up in a process of its own, which the scope keeps in hand.
  void ShowMessageBox(const WCHAR* title, const WCHAR* text) override {
    std::string utf8Title = host::Utf8(title);
    std::string utf8Text = host::Utf8(text);
    host::BoxScope box;
    if (box.ClosedAlready()) {
      // the program was asked to end before the box: it is not shown, only said
      std::fprintf(stderr, "%s: %s\n", utf8Title.c_str(), utf8Text.c_str());
      return;
    }
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, utf8Title.c_str(), utf8Text.c_str(),
                                 sdlWindow_) != 0 &&
        !box.Closed()) {
      std::fprintf(stderr, "%s: %s\n", utf8Title.c_str(), utf8Text.c_str());
      std::fprintf(stderr, "(no dialog: %s)\n", SDL_GetError());
    }
  }

  int Scale() const override {
    if (sdlWindow_ == nullptr) return 1;
    int w = 0;
    int h = 0;
    SDL_GetWindowSizeInPixels(sdlWindow_, &w, &h);
    return PlacePanel(w, h).scale;
  }

 private:
  static SDL_Rect ToSdl(const PixelRect& r) { return {r.x, r.y, r.width, r.height}; }

  void PushLocked() {
    if (eventQueued_) return;
    SDL_Event event{};
    event.type = frameEvent_;
    if (SDL_PushEvent(&event) > 0) eventQueued_ = true;
  }

  void SetIcon(const IconImage& icon) {
    if (icon.rgba == nullptr || icon.width <= 0 || icon.height <= 0) return;
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(icon.rgba), icon.width, icon.height,
                                           32, icon.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) return;
    SDL_SetWindowIcon(sdlWindow_, surface);
    SDL_FreeSurface(surface);
  }

  void Teardown() {
    if (sdlWindow_ != nullptr) SDL_DestroyWindow(sdlWindow_);
    sdlWindow_ = nullptr;
    colours_.clear();
    coloursFormat_ = 0;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  // Takes every waiting SDL event, then shows a frame handed over since.
  void Pump() {
    if (sdlWindow_ == nullptr) return;
    SDL_Event event;
    while (SDL_PollEvent(&event)) Handle(event);
    bool fresh = false;
    {
      std::lock_guard lock(mutex_);
      if (framePending_) {
        shown_.swap(pending_);
        framePending_ = false;
        fresh = true;
      }
    }
    if (fresh || exposed_) Draw();
  }

  // The window's surface is made again by SDL after a resize; it is asked
  // for at every drawing.
  void Draw() {
    exposed_ = false;
    SDL_Surface* target = SDL_GetWindowSurface(sdlWindow_);
    if (target == nullptr) return;
    const PanelPlacement placement = PlacePanel(target->w, target->h);
    FillLetterbox(target, placement);
    const int bytes = target->format->BytesPerPixel;
    if ((bytes == 4 || bytes == 2) && PrepareColours(target->format)) {
      if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return;
      if (bytes == 4) {
        ScaleInto<uint32_t>(target, placement);
      } else {
        ScaleInto<uint16_t>(target, placement);
      }
      if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    } else {
      BlitScaledBySdl(target, ToSdl(placement.panel));
    }
    SDL_UpdateWindowSurface(sdlWindow_);
  }

  // Any other depth: SDL's own (slower) conversion and scaling.
  void BlitScaledBySdl(SDL_Surface* target, SDL_Rect to) {
    SDL_Surface* panel = SDL_CreateRGBSurfaceWithFormatFrom(
        shown_.data(), kScreenWidth, kScreenHeight, 16, kScreenWidth * int(sizeof(uint16_t)),
        SDL_PIXELFORMAT_RGB565);
    if (panel == nullptr) return;
    SDL_BlitScaled(panel, nullptr, target, &to);
    SDL_FreeSurface(panel);
  }

  // Black around the panel.
  static void FillLetterbox(SDL_Surface* target, const PanelPlacement& placement) {
    const Uint32 black = SDL_MapRGB(target->format, 0, 0, 0);
    for (const PixelRect& band : Letterbox(placement, target->w, target->h)) {
      const SDL_Rect rect = ToSdl(band);
      if (!band.Empty()) SDL_FillRect(target, &rect, black);
    }
  }

  // Every 5-6-5 colour in the window's pixel format. Made again only when
  // the format changes.
  bool PrepareColours(const SDL_PixelFormat* format) {
    if (coloursFormat_ == format->format && !colours_.empty()) return true;
    colours_.resize(size_t(1) << 16);
    for (uint32_t p = 0; p < colours_.size(); ++p) {
      const host::Rgb888 c = host::ExpandRgb565(uint16_t(p));
      colours_[p] = SDL_MapRGB(format, c.r, c.g, c.b);
    }
    coloursFormat_ = format->format;
    return true;
  }

  // Nearest-neighbour at a whole scale: each panel row is widened once and
  // copied to its other scale - 1 rows.
  template <typename Pixel>
  void ScaleInto(SDL_Surface* target, const PanelPlacement& placement) {
    const int scale = placement.scale;
    auto* base = static_cast<uint8_t*>(target->pixels);
    for (int y = 0; y < kScreenHeight; ++y) {
      auto* first = reinterpret_cast<Pixel*>(base + ptrdiff_t(placement.panel.y + y * scale) *
                                                        target->pitch) +
                    placement.panel.x;
      const uint16_t* from = shown_.data() + size_t(y) * kScreenWidth;
      Pixel* to = first;
      if (scale == 1) {
        for (int x = 0; x < kScreenWidth; ++x) to[x] = Pixel(colours_[from[x]]);
      } else {
        for (int x = 0; x < kScreenWidth; ++x) {
          const Pixel c = Pixel(colours_[from[x]]);
          for (int i = 0; i < scale; ++i) *to++ = c;
        }
      }
      for (int i = 1; i < scale; ++i) {
        std::memcpy(reinterpret_cast<uint8_t*>(first) + ptrdiff_t(i) * target->pitch, first,
                    size_t(placement.panel.width) * sizeof(Pixel));
      }
    }
  }

  // A window point to a panel pixel; false outside the panel.
  bool ToPanel(int windowX, int windowY, int* x, int* y) const {
    int ww = 0;
    int wh = 0;
    int ow = 0;
    int oh = 0;
    SDL_GetWindowSize(sdlWindow_, &ww, &wh);
    SDL_GetWindowSizeInPixels(sdlWindow_, &ow, &oh);
    if (ww <= 0 || wh <= 0) return false;
    // Window points to window pixels (they differ on high-density screens).
    int64_t px = int64_t(windowX) * ow / ww;
    int64_t py = int64_t(windowY) * oh / wh;
    const PanelPlacement placement = PlacePanel(ow, oh);
    const PixelRect& panel = placement.panel;
    px -= panel.x;
    py -= panel.y;
    bool inside = px >= 0 && py >= 0 && px < panel.width && py < panel.height;
    px = std::clamp<int64_t>(px, 0, panel.width - 1) / placement.scale;
    py = std::clamp<int64_t>(py, 0, panel.height - 1) / placement.scale;
    *x = int(px);
    *y = int(py);
    return inside;
  }

  void Stylus(HostEvent::Kind kind, int x, int y) { events_.push_back({kind, x, y, 0, false}); }

  // A press outside the panel is not a touch; once the stylus is down, the
  // points of the drag and the release are clamped to the panel's edge.
  void Handle(const SDL_Event& event) {
    if (event.type == frameEvent_) {
      std::lock_guard lock(mutex_);
      eventQueued_ = false;
      return;
    }
    int x = 0;
    int y = 0;
    switch (event.type) {
      case SDL_QUIT:
        events_.push_back({HostEvent::Kind::Close, 0, 0, 0, false});
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
          events_.push_back({HostEvent::Kind::Close, 0, 0, 0, false});
        } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                   event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          exposed_ = true;
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (event.button.button != SDL_BUTTON_LEFT || stylusDown_) break;
        if (ToPanel(event.button.x, event.button.y, &x, &y)) {
          stylusDown_ = true;
          Stylus(HostEvent::Kind::StylusDown, x, y);
        }
        break;
      case SDL_MOUSEBUTTONUP:
        if (event.button.button != SDL_BUTTON_LEFT || !stylusDown_) break;
        ToPanel(event.button.x, event.button.y, &x, &y);
        stylusDown_ = false;
        Stylus(HostEvent::Kind::StylusUp, x, y);
        break;
      case SDL_MOUSEMOTION:
        if (!stylusDown_) break;
        ToPanel(event.motion.x, event.motion.y, &x, &y);
        Stylus(HostEvent::Kind::StylusMove, x, y);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        uint32_t key = VirtualKey(event.key.keysym.sym);
        if (key == 0) break;
        events_.push_back(
            {event.type == SDL_KEYDOWN ? HostEvent::Kind::KeyDown : HostEvent::Kind::KeyUp, 0, 0,
             key, event.key.repeat != 0});
        break;
      }
      default:
        break;
    }
  }

  // Host thread only.
  HWND window_ = nullptr;
  SDL_Window* sdlWindow_ = nullptr;
  std::vector<Uint32> colours_;  // 5-6-5 to the window's format
  Uint32 coloursFormat_ = 0;
  Uint32 frameEvent_ = Uint32(-1);
  std::deque<HostEvent> events_;
  std::vector<uint16_t> shown_;
  bool stylusDown_ = false;
  bool exposed_ = false;

  // Shared with the threads that present and wake.
  std::mutex mutex_;
  std::vector<uint16_t> pending_;
  bool open_ = false;
  bool framePending_ = false;
  bool handedOver_ = false;   // a frame was handed over since Open
  bool eventQueued_ = false;  // a user event is in SDL's queue
  std::atomic<bool> woken_{false};
  std::condition_variable closedWake_;  // the wait while there is no window
};

}  // namespace

namespace host {
DeviceScreen& Sdl() {
  static SdlScreen* screen = new SdlScreen;  // outlives every thread
  return *screen;
}
}  // namespace host
}  // namespace platform
