// The device screen as a desktop window: the panel integer-scaled and
// letterboxed in a resizable SDL2 window, shown as a streaming RGB 5-6-5
// texture.
//
// Every SDL call is made on the host thread. Present, from any thread, only
// copies the frame under a lock and pushes a user event (SDL's queue may be
// pushed to from any thread); the host thread uploads and draws it when it
// next waits or polls.
//
// TIPSOGRAPH_SCALE=1..8 sets the window's initial scale (default 2).
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "host.h"

namespace platform {
namespace {

constexpr int kDefaultScale = 2;
constexpr int kMaxScale = 8;

int InitialScale() {
  const char* value = std::getenv("TIPSOGRAPH_SCALE");
  if (value == nullptr) return kDefaultScale;
  char* end = nullptr;
  long scale = std::strtol(value, &end, 10);
  if (end == value || *end != 0 || scale < 1 || scale > kMaxScale) return kDefaultScale;
  return int(scale);
}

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
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // A desktop's display server or nothing: SDL would otherwise fall back
    // to drawing off screen, where nobody sees the window. SDL_VIDEODRIVER
    // in the environment still decides.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11,wayland", SDL_HINT_DEFAULT);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      std::fprintf(stderr, "tipsograph: no display: %s\n", SDL_GetError());
      return E_FAIL;
    }
    if (frameEvent_ == Uint32(-1)) frameEvent_ = SDL_RegisterEvents(1);
    const int scale = InitialScale();
    sdlWindow_ = SDL_CreateWindow(host::Utf8(title).c_str(), SDL_WINDOWPOS_UNDEFINED,
                                  SDL_WINDOWPOS_UNDEFINED, kScreenWidth * scale,
                                  kScreenHeight * scale, SDL_WINDOW_RESIZABLE);
    if (sdlWindow_ != nullptr) {
      SDL_SetWindowMinimumSize(sdlWindow_, kScreenWidth, kScreenHeight);
      renderer_ = SDL_CreateRenderer(sdlWindow_, -1, 0);
      if (renderer_ == nullptr) {
        renderer_ = SDL_CreateRenderer(sdlWindow_, -1, SDL_RENDERER_SOFTWARE);
      }
    }
    if (renderer_ != nullptr) {
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING,
                                   kScreenWidth, kScreenHeight);
    }
    if (texture_ == nullptr || frameEvent_ == Uint32(-1)) {
      std::fprintf(stderr, "tipsograph: cannot create the window: %s\n", SDL_GetError());
      Teardown();
      return E_FAIL;
    }
    SetIcon(icon);
    window_ = window;
    stylusDown_ = false;
    {
      std::lock_guard lock(mutex_);
      open_ = true;
      framePending_ = false;
      eventQueued_ = false;
    }
    std::fill(shown_.begin(), shown_.end(), uint16_t(0));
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
  ScreenLayout Layout() const override { return LayoutFor(ScreenRotation::None); }

  void Present(const uint16_t* framebuffer) override {
    std::lock_guard lock(mutex_);
    if (!open_) return;
    std::memcpy(pending_.data(), framebuffer, kScreenPixels * sizeof(uint16_t));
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
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, utf8Title.c_str(), utf8Text.c_str(),
                                 sdlWindow_) != 0 &&
        !box.Closed()) {
      std::fprintf(stderr, "%s: %s\n", utf8Title.c_str(), utf8Text.c_str());
      std::fprintf(stderr, "(no dialog: %s)\n", SDL_GetError());
    }
  }

  int Scale() const override {
    if (renderer_ == nullptr) return 1;
    return Viewport().scale;
  }

 private:
  struct Placement {
    int scale;
    SDL_Rect panel;  // in renderer output pixels
  };

  // The largest whole scale that fits, centred.
  Placement Viewport() const {
    int w = 0;
    int h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    int scale = std::max(1, std::min(w / kScreenWidth, h / kScreenHeight));
    SDL_Rect panel{(w - kScreenWidth * scale) / 2, (h - kScreenHeight * scale) / 2,
                   kScreenWidth * scale, kScreenHeight * scale};
    return {scale, panel};
  }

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
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (sdlWindow_ != nullptr) SDL_DestroyWindow(sdlWindow_);
    texture_ = nullptr;
    renderer_ = nullptr;
    sdlWindow_ = nullptr;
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

  void Draw() {
    exposed_ = false;
    SDL_UpdateTexture(texture_, nullptr, shown_.data(), kScreenWidth * int(sizeof(uint16_t)));
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    Placement placement = Viewport();
    SDL_RenderCopy(renderer_, texture_, nullptr, &placement.panel);
    SDL_RenderPresent(renderer_);
  }

  // A window point to a panel pixel; false outside the panel.
  bool ToPanel(int windowX, int windowY, int* x, int* y) const {
    int ww = 0;
    int wh = 0;
    int ow = 0;
    int oh = 0;
    SDL_GetWindowSize(sdlWindow_, &ww, &wh);
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    if (ww <= 0 || wh <= 0) return false;
    // Window points to output pixels (they differ on high-density screens).
    int64_t px = int64_t(windowX) * ow / ww;
    int64_t py = int64_t(windowY) * oh / wh;
    Placement placement = Viewport();
    px -= placement.panel.x;
    py -= placement.panel.y;
    bool inside = px >= 0 && py >= 0 && px < placement.panel.w && py < placement.panel.h;
    px = std::clamp<int64_t>(px, 0, placement.panel.w - 1) / placement.scale;
    py = std::clamp<int64_t>(py, 0, placement.panel.h - 1) / placement.scale;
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
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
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
