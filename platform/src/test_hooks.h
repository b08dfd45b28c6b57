// Where the platform lets a test watch it or make it fail. Each hook is a
// weak reference: only test_observers.cpp defines them, and only a program
// that calls its functions (declared in platform/test_seams.h) links that
// file. In any other program every hook is null and costs one test.
#ifndef TIPSOGRAPH_PLATFORM_SRC_TEST_HOOKS_H
#define TIPSOGRAPH_PLATFORM_SRC_TEST_HOOKS_H

#include <windows.h>

namespace platform::testhooks {

// On entry to DefWindowProcW, before it acts.
__attribute__((weak)) void DefWindowProcCalled(HWND window, UINT message, WPARAM wParam,
                                               LPARAM lParam);
// On entry to MessageBoxW, before the box is shown.
__attribute__((weak)) void MessageBoxCalled(LPCWSTR text);
// On entry to a wait on these handles: true when the wait must fail.
__attribute__((weak)) bool WaitFails(DWORD count, const HANDLE* handles);

}  // namespace platform::testhooks

#endif
