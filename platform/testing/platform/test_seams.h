// Failures a test can ask the platform for, where the real cause (running
// out of threads, say) cannot be made on demand.
#ifndef TIPSOGRAPH_PLATFORM_TEST_SEAMS_H
#define TIPSOGRAPH_PLATFORM_TEST_SEAMS_H

#include <windows.h>

#include <functional>

namespace platform::testing {

// The next CreateThread of the process fails with this last-error code
// (0: a failure with no code).
void FailNextCreateThread(DWORD error);

// How many threads are in a wait on handle right now, registered so that
// any signal reaches them; -1 for a handle that is not valid. Lets a test
// know that its waiters are waiting instead of sleeping "long enough".
int ThreadsWaitingOn(HANDLE handle);

// From now on every DefWindowProcW call of the process, on any thread, is
// handed to observer before DefWindowProcW acts; an empty observer stops
// the watching. Shows a test which messages a procedure left to the
// default.
using DefWindowProcObserver = std::function<void(HWND, UINT, WPARAM, LPARAM)>;
void WatchDefWindowProc(DefWindowProcObserver observer);

// The same for MessageBoxW, with the box's text, before the box is shown:
// what the shell looks like at that moment can be read from inside.
using MessageBoxObserver = std::function<void(LPCWSTR text)>;
void WatchMessageBox(MessageBoxObserver observer);

// The next count waits (WaitForSingleObject, MsgWaitForMultipleObjectsEx)
// that include handle fail at once with WAIT_FAILED and
// ERROR_INVALID_HANDLE, as if the handle were not valid; a negative count
// fails every such wait until FailWaitsOn(handle, 0).
void FailWaitsOn(HANDLE handle, int count);

}  // namespace platform::testing

#endif
