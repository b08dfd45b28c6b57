// Failures a test can ask the platform for, where the real cause (running
// out of threads, say) cannot be made on demand.
#ifndef TIPSOGRAPH_PLATFORM_TEST_SEAMS_H
#define TIPSOGRAPH_PLATFORM_TEST_SEAMS_H

#include <windows.h>

namespace platform::testing {

// The next CreateThread of the process fails with this last-error code
// (0: a failure with no code).
void FailNextCreateThread(DWORD error);

// How many threads are in a wait on handle right now, registered so that
// any signal reaches them; -1 for a handle that is not valid. Lets a test
// know that its waiters are waiting instead of sleeping "long enough".
int ThreadsWaitingOn(HANDLE handle);

}  // namespace platform::testing

#endif
