// Threads: a thread is a waitable object, signalled once its start routine
// has returned. A thread created suspended runs nothing until ResumeThread.
#include "kernel.h"

#include <pthread.h>

#include <atomic>
#include <unordered_map>

namespace platform::kernel {
namespace {

// GetExitCodeThread gives this value until the thread has ended, so a start routine that itself
// returns 259 looks as if it were still running.
constexpr DWORD kStillActive = 259;

// Its own lock, taken inside the kernel lock or alone, so that a thread's
// record can be made wherever the thread first shows up.
struct ThreadRegistry {
  std::mutex mutex;
  DWORD nextId = 1;
  // The map shares ownership, so a record stays findable until SelfHolder or a failed CreateThread
  // erases it.
  std::unordered_map<DWORD, std::shared_ptr<ThreadState>> threads;
};

// Never destroyed, so a thread that ends while the process exits still finds a live mutex and map.
ThreadRegistry& Registry() {
  static ThreadRegistry* registry = new ThreadRegistry;
  return *registry;
}

std::shared_ptr<ThreadState> NewThreadState() {
  auto state = std::make_shared<ThreadState>();
  ThreadRegistry& registry = Registry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  state->id = registry.nextId++;
  registry.threads.emplace(state->id, state);
  return state;
}

// Ends a thread's record when the thread ends: its queue is dropped and
// nothing can be posted to it any more.
struct SelfHolder {
  std::shared_ptr<ThreadState> state;
  // The kernel lock comes first and the registry's second, the same order as in CreateThread. Both
  // are released before the state member drops its reference.
  ~SelfHolder() {
    if (!state) return;
    Guard guard;
    state->alive = false;
    state->queue.clear();
    std::lock_guard<std::mutex> lock(Registry().mutex);
    Registry().threads.erase(state->id);
  }
};

// Main fills this in for threads made by CreateThread; any other thread gets its record on its
// first call of Self.
thread_local SelfHolder t_self;

class Thread : public Object {
 public:
  Thread(LPTHREAD_START_ROUTINE start, LPVOID parameter, bool suspended)
      : start_(start), parameter_(parameter), suspendCount_(suspended ? 1 : 0) {}

  bool Signalled() const override { return ended_; }

  static void* Main(void* argument) {
    // The creator's reference, handed over.
    std::shared_ptr<Thread> self(std::move(*static_cast<std::shared_ptr<Thread>*>(argument)));
    delete static_cast<std::shared_ptr<Thread>*>(argument);
    {
      // The wait gives up the kernel lock, which ResumeThread needs. Testing the count means a
      // resume that came before the wait is not lost.
      std::unique_lock<std::mutex> lock(Mutex());
      t_self.state = self->state_;
      self->resumed_.wait(lock, [&] { return self->suspendCount_ == 0; });
    }
    // Runs with no lock held, so the routine may call back into the platform.
    DWORD code = self->start_(self->parameter_);
    {
      // The code, the flag and the wake-up share one hold of the lock, so a woken waiter finds the
      // exit code set. The thread's record goes slightly later, when t_self is destroyed.
      Guard guard;
      self->exitCode_ = code;
      self->ended_ = true;
      self->WakeAll();
    }
    return nullptr;
  }

  // Under the lock.
  DWORD Resume() {
    // The count is only ever 1 or 0: for a thread created suspended the first call returns 1 and
    // starts it, a second returns 0 and changes nothing.
    DWORD previous = suspendCount_;
    if (suspendCount_ > 0 && --suspendCount_ == 0) resumed_.notify_one();
    return previous;
  }
  DWORD ExitCode() const { return ended_ ? exitCode_ : kStillActive; }

  std::shared_ptr<ThreadState> state_;

 private:
  LPTHREAD_START_ROUTINE start_;
  LPVOID parameter_;
  DWORD suspendCount_;
  std::condition_variable resumed_;
  bool ended_ = false;
  DWORD exitCode_ = 0;
};

}  // namespace

ThreadState& Self() {
  if (!t_self.state) t_self.state = NewThreadState();
  return *t_self.state;
}

// The caller shares the record, which may outlive its thread; an unknown or ended id gives null.
std::shared_ptr<ThreadState> FindThread(DWORD id) {
  std::lock_guard<std::mutex> lock(Registry().mutex);
  auto& threads = Registry().threads;
  auto it = threads.find(id);
  return it == threads.end() ? nullptr : it->second;
}

}  // namespace platform::kernel

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, DWORD stackSize, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD creationFlags, LPDWORD threadId) {
  using namespace platform::kernel;
  if (start == nullptr || (creationFlags & ~CREATE_SUSPENDED) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto thread = std::make_shared<Thread>(start, parameter, (creationFlags & CREATE_SUSPENDED) != 0);
  HANDLE handle;
  DWORD id;
  {
    Guard guard;
    // The record and the handle exist before the POSIX thread does, so Main finds its state ready
    // and the thread sees the same id as its creator.
    thread->state_ = NewThreadState();
    id = thread->state_->id;
    handle = Insert(thread);
  }

  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  // Nothing joins the thread: its end is seen through the waitable object.
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  size_t defaultSize = 0;
  pthread_attr_getstacksize(&attributes, &defaultSize);
  // A request can only raise the stack above the default; a smaller one is ignored.
  if (stackSize > defaultSize) pthread_attr_setstacksize(&attributes, stackSize);
  auto* handedOver = new std::shared_ptr<Thread>(thread);
  DWORD error = 0;
  const bool started = StartPosixThread(&attributes, &Thread::Main, handedOver, &error);
  pthread_attr_destroy(&attributes);
  if (!started) {
    // Main never ran, so the reference is still owned here, and no SelfHolder will erase the
    // record.
    delete handedOver;
    {
      Guard guard;
      Remove(handle);
      std::lock_guard<std::mutex> lock(Registry().mutex);
      Registry().threads.erase(id);
    }
    SetLastError(error);
    return nullptr;
  }
  if (threadId != nullptr) *threadId = id;
  return handle;
}

DWORD ResumeThread(HANDLE handle) {
  using namespace platform::kernel;
  Guard guard;
  auto thread = LookupAs<Thread>(handle);
  if (!thread) {
    guard.Unlock();
    SetLastError(ERROR_INVALID_HANDLE);
    return 0xFFFFFFFFu;
  }
  return thread->Resume();
}

BOOL GetExitCodeThread(HANDLE handle, LPDWORD exitCode) {
  using namespace platform::kernel;
  Guard guard;
  auto thread = LookupAs<Thread>(handle);
  if (!thread || exitCode == nullptr) {
    guard.Unlock();
    // When both arguments are wrong, the handle is the one reported.
    SetLastError(thread ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *exitCode = thread->ExitCode();
  return TRUE;
}

DWORD GetCurrentThreadId() {
  return platform::kernel::Self().id;
}
