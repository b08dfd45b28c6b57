// The window a host's screen is open for, and its input queue and wake,
// for a host whose events arrive from other threads (the headless screen's
// test calls, the page's input): the host thread takes events from it and
// sleeps on it until an event comes, a wake is asked for or its timeout
// passes.
#ifndef TIPSOGRAPH_PLATFORM_HOST_EVENT_QUEUE_H
#define TIPSOGRAPH_PLATFORM_HOST_EVENT_QUEUE_H

#include <platform/device_screen.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

namespace platform::host {

class EventQueue {
 public:
  // Whether events pushed while the screen is closed are queued for the
  // next window or dropped.
  enum class WhileClosed { Keep, Drop };
  explicit EventQueue(WhileClosed whileClosed)
      : keepWhileClosed_(whileClosed == WhileClosed::Keep) {}

  // The screen opened for window.
  void Open(HWND window);
  // Drops what is queued, so that it cannot reach a later window.
  void Close();
  bool IsOpen() const;
  // The window the screen is open for; null while it is closed.
  HWND Window() const;

  // Any thread: queues an event and wakes the host thread.
  void Push(const HostEvent& event);
  // Host thread: takes the next event, if any.
  bool Poll(HostEvent* event);
  // Host thread: blocks until an event is queued, Wake is called or
  // timeoutMs passes (INFINITE: no limit); a wake counts once.
  void Wait(DWORD timeoutMs);
  // Any thread: ends the current or next Wait at once.
  void Wake();

  // The events Poll has taken so far, and those pushed so far.
  uint32_t Taken() const;
  uint32_t Pushed() const;

  // Every Push and Wake stirs the host thread; it has settled once it is
  // back in its wait with nothing queued after the last stir. Any thread:
  // the stirs so far, and whether the host thread has settled since.
  uint32_t Stirs(bool* settled) const;
  // Any thread: blocks until a stir after `since` and then until the host
  // thread has settled, at most settleMs more; or until timeoutMs pass with
  // no stir.
  void WaitStirred(uint32_t since, DWORD timeoutMs, DWORD settleMs);

  // Any thread: blocks until the host thread has taken every event queued
  // before the call and has gone back to waiting for more, which it does
  // only once the messages those events made are handled; false when
  // timeoutMs passes first.
  bool WaitHandled(DWORD timeoutMs);

 private:
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;  // WaitHandled, WaitStirred
  std::deque<HostEvent> events_;
  uint32_t taken_ = 0;
  uint32_t pushed_ = 0;
  uint32_t takenAtIdle_ = 0;  // taken_ as the host thread last began to wait with nothing queued
  uint32_t stirs_ = 0;
  uint32_t settledStirs_ = ~0u;  // stirs_ as it last began to wait so; none yet
  HWND window_ = nullptr;
  bool keepWhileClosed_;
  bool open_ = false;
  bool woken_ = false;
};

}  // namespace platform::host

#endif
