// The device screen in a browser page. The program runs off the page's own
// thread (its main is a worker of the page), so everything here is called
// from workers, while the page's script (web/page/script) owns the canvas and
// the input: it calls the exported functions below on its own thread, and
// this host reaches it only with calls queued to that thread, never with a
// call that waits for it. A page that is closing cannot answer a waiting
// call; it waits for the program to end instead (see tipsograph_web_pump).
#include <emscripten.h>
#include <emscripten/threading.h>
#include <web/web_page.h>
#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "event_queue.h"
#include "host.h"

namespace platform {
namespace {

// What the page can read of the host, by number (tipsograph_web_counter).
enum Counter : int {
  kEventsHandled = 0,  // input events taken and handled (the host thread waits again) or dropped
  kFramesShown = 1,    // frames that differed from the one before
  kFramesOffered = 2,  // every Present
  kFramesTaken = 3,    // the kFramesShown of the frame the page took last
  kRequestsTaken = 4,  // the page's requests taken into the log
  kResting = 5,        // 1 while the render thread rests on a still screen (Present)
};

std::atomic<uint32_t> g_counters[5];

// A resting render thread draws again after this long even if nothing has
// stirred; once stirred, it waits at most kSettleMs for the host thread to
// handle what stirred it, so that its next frame shows that.
constexpr DWORD kRestMs = 1000;
constexpr DWORD kSettleMs = 50;
// Set once the process has run its exit handlers, the program's saves among
// them; the closing page waits for it.
std::atomic<int32_t> g_ended{0};

void MarkEnded() {
  g_ended.store(1);
}

// Made before every other static object of the process, so that its exit
// handler is the first registered and runs last: after every static
// destructor and exit handler of the program and its platform (the
// registry's last commit among them).
struct EndMarker {
  EndMarker() { std::atexit(MarkEnded); }
};
__attribute__((init_priority(101))) EndMarker g_endMarker;

// Whether two frames are the same, sixteen bytes a step and a test for a
// difference every kilobyte: the C library of this target compares memory
// one byte at a time, and every idle frame is compared whole.
bool SameFrame(const uint16_t* a, const uint16_t* b) {
  typedef uint32_t Lanes __attribute__((vector_size(16)));
  constexpr size_t kVectors = kScreenPixels * sizeof(uint16_t) / sizeof(Lanes);
  constexpr size_t kBlock = 64;
  static_assert(kVectors % kBlock == 0);
  for (size_t i = 0; i < kVectors; i += kBlock) {
    Lanes difference = {0, 0, 0, 0};
    for (size_t j = i; j < i + kBlock; ++j) {
      Lanes x, y;
      std::memcpy(&x, a + j * 8, sizeof x);
      std::memcpy(&y, b + j * 8, sizeof y);
      difference |= x ^ y;
    }
    if ((difference[0] | difference[1] | difference[2] | difference[3]) != 0) return false;
  }
  return true;
}

// While it lives, the calling thread cannot be cancelled. This C library
// lets a thread that can be cancelled wait only in slices of a tenth of a
// second, to look for its cancellation; nothing cancels the host's threads.
class NotCancellable {
 public:
  NotCancellable() { pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &was_); }
  ~NotCancellable() { pthread_setcancelstate(was_, nullptr); }
  NotCancellable(const NotCancellable&) = delete;
  NotCancellable& operator=(const NotCancellable&) = delete;

 private:
  int was_ = PTHREAD_CANCEL_ENABLE;
};

class WebScreen final : public DeviceScreen {
 public:
  WebScreen() : shown_(kScreenPixels, 0), rgba_(kScreenPixels * 4, 0), page_(kScreenPixels * 4) {}

  HRESULT Open(HWND window, const WCHAR* title, const IconImage& icon) override {
    std::lock_guard lock(mutex_);
    first_ = true;
    queue_.Open(window);
    // Kept for the process: the page reads them after this returns.
    title_ = host::Utf8(title);
    if (icon.rgba != nullptr && icon.width > 0 && icon.height > 0) {
      icon_.assign(icon.rgba, icon.rgba + size_t(icon.width) * size_t(icon.height) * 4);
      iconWidth_ = icon.width;
      iconHeight_ = icon.height;
    }
    MAIN_THREAD_ASYNC_EM_ASM({ tipsographPage.opened(UTF8ToString($0), $1, $2, $3, HEAPU8); },
                             title_.c_str(), icon_.empty() ? nullptr : icon_.data(), iconWidth_,
                             iconHeight_);
    return S_OK;
  }

  // What is still queued goes with the screen: nothing more comes of it,
  // so it counts as handled.
  void Close() override {
    queue_.Close();
    g_counters[kEventsHandled].store(queue_.Pushed());
  }
  bool IsOpen() const override { return queue_.IsOpen(); }
  HWND Window() const override { return queue_.Window(); }

  FramebufferLayout Layout() const override { return LayoutFor(ScreenRotation::None); }

  // Any thread. A frame equal to the one shown goes no further and wakes
  // nobody; a changed one is converted for the canvas, wakes the host
  // thread, and the page is asked to draw it, once however many frames
  // arrive before it does. The canvas keeps what it was given, so nothing
  // on the page ever needs the same frame again.
  //
  // A frame can change only when something stirs the host thread (an
  // input, a message or a wake for it, a request of the page). An equal
  // frame drawn after a Present that found the host thread settled, with no
  // stir since, shows everything there is: the render thread rests here
  // until the next stir is handled, so that a still screen costs what a
  // still page does, and a tap is drawn as soon as it is handled.
  void Present(const uint16_t* framebuffer) override {
    g_counters[kFramesOffered].fetch_add(1);
    bool changed = false;
    bool ask = false;
    {
      std::lock_guard lock(mutex_);
      // A frame laid out as the canvas is compared where it is.
      const FramebufferLayout layout = Layout();
      const uint16_t* frame = framebuffer;
      if (layout.xPitch != 2 || layout.yPitch != kScreenWidth * 2 || layout.origin != 0) {
        host::ToPortrait(framebuffer, layout, scratch_);
        frame = scratch_;
      }
      if (first_ || !SameFrame(frame, shown_.data())) {
        changed = true;
        first_ = false;
        std::memcpy(shown_.data(), frame, kScreenPixels * sizeof(uint16_t));
        for (size_t i = 0; i < kScreenPixels; ++i) {
          const host::Rgb888 c = host::ExpandRgb565(frame[i]);
          uint8_t* out = &rgba_[i * 4];
          out[0] = c.r;
          out[1] = c.g;
          out[2] = c.b;
          out[3] = 255;
        }
        g_counters[kFramesShown].fetch_add(1);
        ask = !drawAsked_;
        drawAsked_ = true;
      }
    }
    if (!changed) {
      RestIfStill();
      return;
    }
    stillSeen_ = false;
    queue_.Wake();
    if (ask) MAIN_THREAD_ASYNC_EM_ASM({ tipsographPage.draw(HEAPU8); });
  }

  bool PollEvent(HostEvent* event) override { return queue_.Poll(event); }

  // The host thread comes back here once it has handled what it took. It
  // waits in one go, so that an idle program's host thread wakes only when
  // its own timeout ends.
  void WaitForEvents(DWORD timeoutMs) override {
    const NotCancellable inOneGo;
    g_counters[kEventsHandled].store(queue_.Taken());
    queue_.Wait(timeoutMs);
  }

  void Wake() override { queue_.Wake(); }

  void Raise() override {}

  // The page shows a dialog over the screen; this thread waits for its OK.
  void ShowMessageBox(const WCHAR* title, const WCHAR* text) override {
    const std::string boxTitle = host::Utf8(title);
    const std::string boxText = host::Utf8(text);
    std::unique_lock lock(mutex_);
    const uint64_t ticket = ++boxesShown_;
    MAIN_THREAD_ASYNC_EM_ASM({ tipsographPage.box(UTF8ToString($0), UTF8ToString($1)); },
                             boxTitle.c_str(), boxText.c_str());
    box_.wait(lock, [&] { return boxesClosed_ >= ticket; });
  }

  int Scale() const override { return scale_.load(); }

  // Whether the render thread rests on a screen that nothing has stirred
  // since it began to rest.
  bool Resting() const {
    const uint32_t at = restingAt_.load();
    bool settled = false;
    return at != 0 && queue_.Stirs(&settled) + 1 == at;
  }

  // The page's side, on the page's thread.

  // Input that comes while no window is open is dropped.
  void Input(const HostEvent& event) { queue_.Push(event); }
  // The input queued so far.
  uint32_t InputQueued() const { return queue_.Pushed(); }

  const uint8_t* TakeFrame() {
    std::lock_guard lock(mutex_);
    drawAsked_ = false;
    g_counters[kFramesTaken].store(g_counters[kFramesShown].load());
    std::memcpy(page_.data(), rgba_.data(), page_.size());
    return page_.data();
  }

  void BoxClosed() {
    {
      std::lock_guard lock(mutex_);
      ++boxesClosed_;
    }
    box_.notify_all();
  }

  void SetScale(int scale) { scale_.store(scale < 1 ? 1 : scale); }

 private:
  // The render thread, after an equal frame.
  void RestIfStill() {
    bool settled = false;
    const uint32_t stirs = queue_.Stirs(&settled);
    const bool still = settled && stillSeen_ && stillStirs_ == stirs;
    stillSeen_ = settled;
    stillStirs_ = stirs;
    if (!still) return;
    restingAt_.store(stirs + 1);
    queue_.WaitStirred(stirs, kRestMs, kSettleMs);
    restingAt_.store(0);
  }

  host::EventQueue queue_{host::EventQueue::WhileClosed::Drop};
  mutable std::mutex mutex_;
  std::condition_variable box_;
  uint16_t scratch_[kScreenPixels];
  std::vector<uint16_t> shown_;  // the frame on the canvas, portrait RGB 5-6-5
  std::vector<uint8_t> rgba_;    // the same for the canvas, RGBA
  std::vector<uint8_t> page_;    // the page's copy, read on the page's thread only
  std::string title_;
  std::vector<uint8_t> icon_;
  int32_t iconWidth_ = 0;
  int32_t iconHeight_ = 0;
  uint64_t boxesShown_ = 0;
  uint64_t boxesClosed_ = 0;
  std::atomic<int> scale_{1};
  bool first_ = true;
  bool drawAsked_ = false;
  // The render thread's: whether the last Present found the host thread
  // settled, at which stir; and the stir it rests at, plus one (0: awake).
  bool stillSeen_ = false;
  uint32_t stillStirs_ = 0;
  std::atomic<uint32_t> restingAt_{0};
};

WebScreen& Screen() {
  static WebScreen* screen = new WebScreen;  // outlives every thread
  return *screen;
}

// The line of text beside the screen: the latest one given, and the page's
// copy of it. As with frames, the page is asked once however many lines
// arrive before it takes one, and takes the latest.
class BesideLine {
 public:
  void Show(const char* utf8) {
    bool ask = false;
    {
      std::lock_guard lock(mutex_);
      text_ = utf8;
      ask = !asked_;
      asked_ = true;
    }
    if (ask) MAIN_THREAD_ASYNC_EM_ASM({ tipsographPage.line(); });
  }

  // On the page's thread.
  const char* Take() {
    std::lock_guard lock(mutex_);
    asked_ = false;
    page_ = text_;
    return page_.c_str();
  }

 private:
  std::mutex mutex_;
  std::string text_;
  std::string page_;  // read on the page's thread only
  bool asked_ = false;
};

BesideLine& Line() {
  static BesideLine* line = new BesideLine;  // outlives every thread
  return *line;
}

// The log in numbers for the page, handed over as the line is.
class LogNumbers {
 public:
  void Show(const int32_t* values, int count) {
    bool ask = false;
    {
      std::lock_guard lock(mutex_);
      values_.assign(1, count);
      values_.insert(values_.end(), values, values + count);
      ask = !asked_;
      asked_ = true;
    }
    if (ask) MAIN_THREAD_ASYNC_EM_ASM({ tipsographPage.log(HEAPU8); });
  }

  // On the page's thread: the count, then the values.
  const int32_t* Take() {
    std::lock_guard lock(mutex_);
    asked_ = false;
    page_ = values_;
    if (page_.empty()) page_.assign(1, 0);
    return page_.data();
  }

 private:
  std::mutex mutex_;
  std::vector<int32_t> values_;
  std::vector<int32_t> page_;  // read on the page's thread only
  bool asked_ = false;
};

LogNumbers& Numbers() {
  static LogNumbers* numbers = new LogNumbers;  // outlives every thread
  return *numbers;
}

// The page's requests, each with the count of input events queued before
// it: a request is due once the host thread has handled them all (it
// counts them as it goes back to its wait), so that it reaches the log
// after the taps the page sent first.
class PageRequests {
 public:
  // On the page's thread.
  void Add(const web::PageRequest& request) {
    std::lock_guard lock(mutex_);
    queue_.push_back({request, Screen().InputQueued()});
  }

  bool Take(web::PageRequest* request) {
    std::lock_guard lock(mutex_);
    if (queue_.empty() || g_counters[kEventsHandled].load() < queue_.front().after) return false;
    *request = queue_.front().request;
    queue_.pop_front();
    g_counters[kRequestsTaken].fetch_add(1);
    return true;
  }

 private:
  struct Queued {
    web::PageRequest request;
    uint32_t after;  // input events queued before it
  };
  std::mutex mutex_;
  std::deque<Queued> queue_;
};

PageRequests& Requests() {
  static PageRequests* requests = new PageRequests;  // outlives every thread
  return *requests;
}

}  // namespace

namespace web {
bool TakePageRequest(PageRequest* request) {
  return Requests().Take(request);
}

// The page's storage of the limit is the page's (Module.keptLimit).
bool KeptLimit(int32_t* limit) {
  int32_t values[2] = {0, 0};  // found, then the limit
  MAIN_THREAD_EM_ASM(
      {
        var kept = Module['keptLimit'] ? Module['keptLimit']() : null;
        if (kept === null || kept !== (kept | 0)) return;
        HEAP32[($0 >> 2) + 1] = kept;
        HEAP32[$0 >> 2] = 1;
      },
      values);
  if (values[0] != 1) return false;
  *limit = values[1];
  return true;
}

void ShowLog(const int32_t* values, int count) {
  if (values != nullptr && count > 0) Numbers().Show(values, count);
}

void ShowBesideScreen(const char* utf8) {
  Line().Show(utf8 == nullptr ? "" : utf8);
}

// The page's storage of the panel is storage.js's (Module.keepPanel and
// Module.keptPanel).
void KeepPanel(int32_t timeMinutes, int32_t grams, int32_t withMeal) {
  MAIN_THREAD_ASYNC_EM_ASM({ if (Module['keepPanel']) Module['keepPanel']($0, $1, $2); },
                           timeMinutes, grams, withMeal);
}

bool KeptPanel(int32_t* timeMinutes, int32_t* grams, int32_t* withMeal) {
  int32_t values[4] = {0, 0, 0, 0};  // found, then the three values
  MAIN_THREAD_EM_ASM(
      {
        var kept = Module['keptPanel'] ? Module['keptPanel']() : null;
        if (!kept) return;
        HEAP32[($0 >> 2) + 1] = kept[0];
        HEAP32[($0 >> 2) + 2] = kept[1];
        HEAP32[($0 >> 2) + 3] = kept[2];
        HEAP32[$0 >> 2] = 1;
      },
      values);
  if (values[0] != 1) return false;
  *timeMinutes = values[1];
  *grams = values[2];
  *withMeal = values[3];
  return true;
}
}  // namespace web

namespace host {
DeviceScreen& Web() {
  return Screen();
}
}  // namespace host
}  // namespace platform

// The functions the page calls.
extern "C" {

// kind: a platform::HostEvent::Kind as a number.
EMSCRIPTEN_KEEPALIVE void tipsograph_web_input(int kind, int x, int y, int key, int repeat) {
  using Kind = platform::HostEvent::Kind;
  if (kind < int(Kind::StylusDown) || kind > int(Kind::Close)) return;
  platform::Screen().Input(
      platform::HostEvent{Kind(kind), int32_t(x), int32_t(y), uint32_t(key), repeat != 0});
}

// The latest frame as 240x320 RGBA bytes, valid until the next call.
EMSCRIPTEN_KEEPALIVE const uint8_t* tipsograph_web_frame() {
  return platform::Screen().TakeFrame();
}

// The latest line for beside the screen, UTF-8, valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* tipsograph_web_line() {
  return platform::Line().Take();
}

// The latest log in numbers: the count of values, then the values (see
// the watcher), valid until the next call.
EMSCRIPTEN_KEEPALIVE const int32_t* tipsograph_web_log() {
  return platform::Numbers().Take();
}

// A request of the page's own controls (web_page.h): kind is a
// platform::web::PageRequestKind as a number. Queued; it never waits.
EMSCRIPTEN_KEEPALIVE void tipsograph_web_request(int kind, int value, int grams) {
  using Kind = platform::web::PageRequestKind;
  if (kind < int(Kind::kDrink) || kind > int(Kind::kLimit)) return;
  platform::Requests().Add({Kind(kind), int32_t(value), int32_t(grams)});
  // The frame that takes it may be resting on a still screen: stir it.
  platform::Screen().Wake();
}

EMSCRIPTEN_KEEPALIVE void tipsograph_web_box_closed() {
  platform::Screen().BoxClosed();
}

EMSCRIPTEN_KEEPALIVE void tipsograph_web_set_scale(int scale) {
  platform::Screen().SetScale(scale);
}

EMSCRIPTEN_KEEPALIVE uint32_t tipsograph_web_counter(int which) {
  if (which == platform::kResting) return platform::Screen().Resting() ? 1 : 0;
  if (which < 0 || which >= int(std::size(platform::g_counters))) return 0;
  return platform::g_counters[which].load();
}

EMSCRIPTEN_KEEPALIVE int tipsograph_web_ended() {
  return platform::g_ended.load();
}

// The closing page's wait: while it spins, the calls that the program's
// threads queue for the page's thread (file writes, console lines) are run
// here, so that the program can end and save without the page returning to
// the browser.
EMSCRIPTEN_KEEPALIVE void tipsograph_web_pump() {
  emscripten_main_thread_process_queued_calls();
}
}
