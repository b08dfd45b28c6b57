// The platform's own threads (the signal watcher, the single-instance
// listener, the registry's committer) take no process signal: SIGINT,
// SIGTERM and SIGHUP go to the program's threads, whose waits end when the
// handler runs. A service thread parked for good in a read or a poll would
// otherwise be handed the signal by the kernel, and under a runtime that
// defers signals to a thread's next call (ThreadSanitizer's) it would never
// run.
#ifndef TIPSOGRAPH_PLATFORM_SRC_SERVICE_THREAD_H
#define TIPSOGRAPH_PLATFORM_SRC_SERVICE_THREAD_H

#include <signal.h>

namespace platform {

inline void KeepProcessSignalsAway() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

}  // namespace platform

#endif
