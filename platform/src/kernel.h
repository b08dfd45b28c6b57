// The kernel's shared state: one lock over every object, queue and waiter,
// the per-thread record that is both a message queue and a wake-up channel,
// and the base of the waitable objects.
#ifndef TIPSOGRAPH_PLATFORM_SRC_KERNEL_H
#define TIPSOGRAPH_PLATFORM_SRC_KERNEL_H

#include <windows.h>
#include <pthread.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace platform::kernel {

// Guards every kernel object, every queue and every waiter. Nothing that
// can call back into the program (a window procedure) runs under it.
std::mutex& Mutex();

// Which queued messages a wait or a peek looks at.
struct MessageFilter {
  HWND window = nullptr;  // null: every window of the thread and thread messages
  UINT min = 0;           // min == max == 0: every message
  UINT max = 0;
};

// Messages the platform posts to itself; never handed to the program.
constexpr UINT kInternalActivate = 0xFFFF0001u;  // make window the foreground, raising the host

struct ThreadState {
  DWORD id = 0;

  // Under Mutex():
  std::deque<MSG> queue;
  bool alive = true;

  // The wake-up channel of a blocked wait, under Mutex(). A wait registers
  // itself (waiting, wakeMask, filter) before it sleeps; a signaller sets
  // woken and either notifies wake or, when the thread sleeps in the host's
  // event wait, wakes the host.
  std::condition_variable wake;
  bool waiting = false;
  bool viaHost = false;
  bool woken = false;
  int granted = -1;  // index of the handle that a pulse or auto-reset set gave to this wait
  DWORD wakeMask = 0;
  MessageFilter filter;
};

// The calling thread's record, made on first use for threads the platform
// did not start. May be called with or without the kernel lock.
ThreadState& Self();
// A live thread's record by id; null when there is none.
std::shared_ptr<ThreadState> FindThread(DWORD id);

// The kernel lock, held for a scope. Wakes requested while it is held that
// must go to the host are delivered after it is released.
class Guard {
 public:
  Guard();
  ~Guard();
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;
  std::unique_lock<std::mutex>& Lock() { return lock_; }
  void Unlock();
  void Relock();

 private:
  std::unique_lock<std::mutex> lock_;
};

// Ends the wait that thread is in, if any (under a Guard).
void WakeThread(ThreadState& thread);

// Whether a queued message is of a kind that wakeMask asks for and passes the filter.
bool MessageMatches(const MSG& message, DWORD wakeMask, const MessageFilter& filter);
bool QueueHasMatch(const ThreadState& thread, DWORD wakeMask, const MessageFilter& filter);
// Appends a message to thread's queue and wakes it if it waits for such a message.
void Enqueue(ThreadState& thread, const MSG& message);

// A waitable object. Signalled() and Satisfy() run under the lock.
class Object {
 public:
  virtual ~Object() = default;
  virtual bool Signalled() const = 0;
  // Called when a wait returns because of this object (an auto-reset
  // event resets here).
  virtual void Satisfy() {}

  // A wait registers itself with the index its handle has in the wait.
  void AddWaiter(ThreadState* thread, int index) { waiters_.push_back({thread, index}); }
  void RemoveWaiter(ThreadState* thread);
  // How many waits are registered with this object (under the lock).
  size_t WaiterCount() const { return waiters_.size(); }

 protected:
  // Wakes every registered wait so that it checks again.
  void WakeAll();
  // Hands the signal to the oldest waiter that has not been given one yet;
  // false when there is none. An auto-reset set and a pulse use it so that
  // exactly one wait is released.
  bool GrantOne();
  void GrantAll();

 private:
  struct Registration {
    ThreadState* thread;
    int index;
  };
  std::vector<Registration> waiters_;
};

// The handle table.
HANDLE Insert(std::shared_ptr<Object> object);
// The object of a handle (under the lock); null for an invalid handle.
std::shared_ptr<Object> Lookup(HANDLE handle);
template <typename T>
std::shared_ptr<T> LookupAs(HANDLE handle) {
  return std::dynamic_pointer_cast<T>(Lookup(handle));
}
bool Remove(HANDLE handle);

// Starts a thread's POSIX side, detached; false (and the last-error code
// to give) when it cannot. A unit of its own (thread_start.cpp), which the
// testing library replaces with one that can refuse.
bool StartPosixThread(const pthread_attr_t* attributes, void* (*main)(void*), void* argument,
                      DWORD* error);

// Under the lock: the objects of a wait's handles, in order; false when one
// of the handles is not valid. A unit of its own (wait_handles.cpp), which
// the testing library replaces with one that can fail a wait on purpose.
bool ResolveWaitHandles(DWORD count, const HANDLE* handles,
                        std::vector<std::shared_ptr<Object>>* objects);

// The one wait: returns WAIT_OBJECT_0 + i for handle i, WAIT_OBJECT_0 +
// count for a message matching wakeMask (0: messages are not waited for),
// WAIT_TIMEOUT, or WAIT_FAILED with the last error set.
DWORD Wait(DWORD count, const HANDLE* handles, DWORD milliseconds, DWORD wakeMask,
           const MessageFilter* filter);

// True when the calling thread owns the window the open device screen
// shows; its message waits then sleep in the host's event wait.
bool IsHostThread();
// Host thread: turns pending host input into posted messages.
void PumpHostInput();

}  // namespace platform::kernel

#endif
