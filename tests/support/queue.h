// Empties the calling thread's message queue. A run of the frame ends with
// its window destroyed, which leaves WM_QUIT in the queue; on the device the
// process ends there, but the next test on the same thread must not see it.
#ifndef TIPSOGRAPH_TESTS_SUPPORT_QUEUE_H
#define TIPSOGRAPH_TESTS_SUPPORT_QUEUE_H

#include <windows.h>

namespace testsupport {

inline void DrainQueue() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
  }
}

}  // namespace testsupport

#endif
