// The platform's own threads (the signal watcher, the single-instance
// listener, the registry's committer) take no process signal: SIGINT,
// SIGTERM and SIGHUP go to the program's threads, whose waits end when the
// handler runs. A service thread parked for good in a read or a poll would
// otherwise be handed the signal by the kernel, and under a runtime that
// defers signals to a thread's next call (ThreadSanitizer's) it would never
// run.
//
// The signals are blocked from the thread's first instruction on: it is
// made with them blocked in its creator, which has them back at once. A
// thread that blocked them only once it ran could be handed one before,
// while it was still being set up, and ThreadSanitizer loses a signal that
// comes to a thread at that point.
#ifndef TIPSOGRAPH_PLATFORM_SRC_SERVICE_THREAD_H
#define TIPSOGRAPH_PLATFORM_SRC_SERVICE_THREAD_H

#include <pthread.h>
#include <signal.h>

#include <thread>
#include <utility>

namespace platform {

inline sigset_t ProcessSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

// Starts body on a detached thread that never takes a process signal.
template <typename Body>
void StartServiceThread(Body&& body) {
  sigset_t set = ProcessSignals();
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &set, &previous);
  std::thread(std::forward<Body>(body)).detach();
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace platform

#endif
