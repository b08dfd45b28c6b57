/*
 * Passes input from other threads to the host thread through a deque, with one mutex over the
 * queue, the window and the counters. Push and Wake signal two conditions: one ends the host
 * thread's Wait, the other lets observers recheck the counters. Wait publishes how far the host
 * thread has got just before it sleeps, and WaitHandled and WaitStirred compare against that.
 */
#include "event_queue.h"

#include <chrono>

namespace platform::host {

void EventQueue::Open(HWND window) {
  std::lock_guard lock(mutex_);
  window_ = window;
  open_ = true;
}

void EventQueue::Close() {
  std::lock_guard lock(mutex_);
  window_ = nullptr;
  open_ = false;
  events_.clear();
}

bool EventQueue::IsOpen() const {
  std::lock_guard lock(mutex_);
  return open_;
}

HWND EventQueue::Window() const {
  std::lock_guard lock(mutex_);
  return window_;
}

void EventQueue::Push(const HostEvent& event) {
  {
    std::lock_guard lock(mutex_);
    if (!open_ && !keepWhileClosed_) return;
    events_.push_back(event);
    ++pushed_;
    ++stirs_;
  }
  wake_.notify_all();
  idle_.notify_all();
}

bool EventQueue::Poll(HostEvent* event) {
  std::lock_guard lock(mutex_);
  if (events_.empty()) return false;
  *event = events_.front();
  events_.pop_front();
  ++taken_;
  return true;
}

void EventQueue::Wait(DWORD timeoutMs) {
  std::unique_lock lock(mutex_);
  auto ready = [this] { return woken_ || !events_.empty(); };
  // With a zero timeout, a pending wake or a queued event the host thread will not sleep, so
  // nothing is published.
  if (timeoutMs != 0 && !ready()) {
    // The host thread waits only once it has no message left to handle.
    takenAtIdle_ = taken_;
    settledStirs_ = stirs_;
    idle_.notify_all();
  }
  if (timeoutMs == INFINITE) {
    wake_.wait(lock, ready);
  } else {
    wake_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
  }
  // Cleared even when an event or the timeout ended the wait, so several wakes before this point
  // count as one.
  woken_ = false;
}

void EventQueue::Wake() {
  {
    std::lock_guard lock(mutex_);
    woken_ = true;
    ++stirs_;
  }
  wake_.notify_all();
  idle_.notify_all();
}

bool EventQueue::WaitHandled(DWORD timeoutMs) {
  std::unique_lock lock(mutex_);
  const uint32_t target = pushed_;
  // The signed difference survives a wrap of the counters: target 0xFFFFFFFF with takenAtIdle_ at
  // 1 gives 2, so handled.
  auto handled = [&] { return int32_t(takenAtIdle_ - target) >= 0; };
  if (timeoutMs == INFINITE) {
    idle_.wait(lock, handled);
    return true;
  }
  return idle_.wait_for(lock, std::chrono::milliseconds(timeoutMs), handled);
}

uint32_t EventQueue::Stirs(bool* settled) const {
  std::lock_guard lock(mutex_);
  *settled = settledStirs_ == stirs_;
  return stirs_;
}

void EventQueue::WaitStirred(uint32_t since, DWORD timeoutMs, DWORD settleMs) {
  std::unique_lock lock(mutex_);
  // A stir made between the caller's reading of since and this call already differs, so it is not
  // missed.
  if (!idle_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return stirs_ != since; })) {
    return;
  }
  idle_.wait_for(lock, std::chrono::milliseconds(settleMs),
                 [&] { return settledStirs_ == stirs_; });
}

uint32_t EventQueue::Taken() const {
  std::lock_guard lock(mutex_);
  return taken_;
}

uint32_t EventQueue::Pushed() const {
  std::lock_guard lock(mutex_);
  return pushed_;
}

}  // namespace platform::host
