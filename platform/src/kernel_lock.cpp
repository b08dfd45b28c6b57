// The kernel lock, and the wake-up of a thread blocked in a wait: through
// its condition variable, or through the host's event wait on the thread
// that owns the device screen.
#include "kernel.h"

#include <platform/device_screen.h>

namespace platform::kernel {
namespace {

// Wakes for a thread that sleeps in the host's event wait are sent once the
// lock is released: the host's Wake takes a lock of its own.
thread_local bool t_hostWakePending = false;

}  // namespace

std::mutex& Mutex() {
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}

Guard::Guard() : lock_(Mutex()) {}

Guard::~Guard() {
  Unlock();
}

void Guard::Unlock() {
  if (lock_.owns_lock()) lock_.unlock();
  if (t_hostWakePending) {
    t_hostWakePending = false;
    TheDeviceScreen().Wake();
  }
}

void Guard::Relock() {
  if (!lock_.owns_lock()) lock_.lock();
}

void WakeThread(ThreadState& thread) {
  if (!thread.waiting || thread.woken) return;
  thread.woken = true;
  if (thread.viaHost) {
    t_hostWakePending = true;
  } else {
    thread.wake.notify_one();
  }
}

}  // namespace platform::kernel
