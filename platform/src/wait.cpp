// The one wait behind WaitForSingleObject, MsgWaitForMultipleObjectsEx and
// GetMessageW. A waiting thread registers itself with every object it waits
// on and, for messages, with its own queue, checks again under the same
// lock, and only then sleeps on its own wake-up channel: a condition
// variable, or the host's event wait on the thread that owns the screen.
#include "kernel.h"

#include <platform/device_screen.h>

#include <chrono>
#include <optional>

namespace platform::kernel {
namespace {

constexpr DWORD kMaxWaitObjects = 64;

DWORD KindOf(UINT message) {
  if (message >= WM_KEYDOWN && message <= 0x0109) return QS_KEY;
  if (message == WM_MOUSEMOVE) return QS_MOUSEMOVE;
  if (message >= WM_LBUTTONDOWN && message <= 0x020D) return QS_MOUSEBUTTON;
  if (message == WM_TIMER) return QS_TIMER;
  if (message == WM_PAINT) return QS_PAINT;
  return QS_POSTMESSAGE;
}

}  // namespace

bool MessageMatches(const MSG& message, DWORD wakeMask, const MessageFilter& filter) {
  // the platform's own messages end any message wait; the peek handles them
  if (message.message == kInternalActivate) return wakeMask != 0;
  if ((KindOf(message.message) & wakeMask) == 0) return false;
  if (filter.window != nullptr && message.hwnd != filter.window && message.message != WM_QUIT)
    return false;
  if (filter.min == 0 && filter.max == 0) return true;
  return message.message >= filter.min && message.message <= filter.max;
}

bool QueueHasMatch(const ThreadState& thread, DWORD wakeMask, const MessageFilter& filter) {
  for (const MSG& message : thread.queue)
    if (MessageMatches(message, wakeMask, filter)) return true;
  return false;
}

void Enqueue(ThreadState& thread, const MSG& message) {
  thread.queue.push_back(message);
  if (thread.waiting && MessageMatches(message, thread.wakeMask, thread.filter)) WakeThread(thread);
}

DWORD Wait(DWORD count, const HANDLE* handles, DWORD milliseconds, DWORD wakeMask,
           const MessageFilter* filter) {
  using Clock = std::chrono::steady_clock;
  if (count > kMaxWaitObjects || (count > 0 && handles == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  ThreadState& self = Self();
  const bool viaHost = wakeMask != 0 && IsHostThread();
  std::optional<Clock::time_point> deadline;
  if (milliseconds != INFINITE) deadline = Clock::now() + std::chrono::milliseconds(milliseconds);

  std::vector<std::shared_ptr<Object>> objects;
  Guard guard;
  if (!ResolveWaitHandles(count, handles, &objects)) {
    guard.Unlock();
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }

  // Registered before the first check, under the same lock as every
  // signaller, so no signal can fall between the check and the sleep.
  for (DWORD i = 0; i < count; ++i) objects[i]->AddWaiter(&self, static_cast<int>(i));
  self.waiting = true;
  self.viaHost = viaHost;
  self.granted = -1;
  self.wakeMask = wakeMask;
  self.filter = filter ? *filter : MessageFilter{};

  DWORD result = WAIT_TIMEOUT;
  for (;;) {
    self.woken = false;
    if (self.granted >= 0) {
      result = WAIT_OBJECT_0 + static_cast<DWORD>(self.granted);
      break;
    }
    bool done = false;
    for (DWORD i = 0; i < count && !done; ++i) {
      if (objects[i]->Signalled()) {
        objects[i]->Satisfy();
        result = WAIT_OBJECT_0 + i;
        done = true;
      }
    }
    if (done) break;
    if (wakeMask != 0 && QueueHasMatch(self, wakeMask, self.filter)) {
      result = WAIT_OBJECT_0 + count;
      break;
    }
    auto now = Clock::now();
    if (deadline && now >= *deadline) {
      result = WAIT_TIMEOUT;
      break;
    }
    if (viaHost) {
      DWORD timeout = INFINITE;
      if (deadline) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - now).count();
        timeout = static_cast<DWORD>(left);
      }
      guard.Unlock();
      TheDeviceScreen().WaitForEvents(timeout);
      PumpHostInput();
      guard.Relock();
    } else if (deadline) {
      self.wake.wait_until(guard.Lock(), *deadline, [&] { return self.woken; });
    } else {
      self.wake.wait(guard.Lock(), [&] { return self.woken; });
    }
  }

  for (DWORD i = 0; i < count; ++i) objects[i]->RemoveWaiter(&self);
  self.waiting = false;
  self.viaHost = false;
  self.granted = -1;
  self.wakeMask = 0;
  return result;
}

}  // namespace platform::kernel

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  return platform::kernel::Wait(1, &handle, milliseconds, 0, nullptr);
}

DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD milliseconds,
                                  DWORD wakeMask, DWORD flags) {
  // Messages count while they are in the queue, whether or not a peek has
  // seen them, so MWMO_INPUTAVAILABLE changes nothing; no call here queues
  // APCs, so MWMO_ALERTABLE neither. Waiting for all handles is not offered.
  if ((flags & ~(MWMO_ALERTABLE | MWMO_INPUTAVAILABLE)) != 0 || (wakeMask & ~QS_ALLINPUT) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  return platform::kernel::Wait(count, handles, milliseconds, wakeMask, nullptr);
}
