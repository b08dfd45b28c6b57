// The platform's own threads (the signal watcher, the single-instance
// listener, the registry's committer).
//
// They take no process signal: SIGINT, SIGTERM and SIGHUP go to the
// program's threads, whose waits end when the handler runs. A service
// thread parked for good in a read or a poll would otherwise be handed the
// signal by the kernel, and under a runtime that defers signals to a
// thread's next call (ThreadSanitizer's) it would never run. The signals
// are blocked from the thread's first instruction on: it is made with them
// blocked in its creator, which has them back at once. A thread that
// blocked them only once it ran could be handed one before, while it was
// still being set up, and ThreadSanitizer loses a signal that comes to a
// thread at that point.
//
// Each ends with the process: its owner asks its body to return as the
// process exits, after what the thread serves is done (the registry's final
// commit first), and joins it. No thread of the platform's is left to be cut
// off at the exit, or to keep a runtime waiting for it there. A process
// made by fork has none of its parent's threads, and joins none.
#ifndef TIPSOGRAPH_PLATFORM_SRC_SERVICE_THREAD_H
#define TIPSOGRAPH_PLATFORM_SRC_SERVICE_THREAD_H

#include <signal.h>

#include <functional>

namespace platform {

inline sigset_t ProcessSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

class ServiceThread {
 public:
  // Starts body; false when no thread could be made.
  bool Start(std::function<void()> body);
  // Waits until the body has returned (its owner has asked it to). Nothing
  // when it never started, belongs to the process this one was forked from,
  // or is the calling thread itself.
  void Join();

 private:
  struct Slot;
  Slot* slot_ = nullptr;
};

}  // namespace platform

#endif
