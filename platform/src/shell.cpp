// The handheld shell: its taskbar window and what SHFullScreen asked for.
#include "kernel.h"
#include "window.h"

#include <aygshell.h>
#include <platform/device_screen.h>

namespace platform::shell {
namespace {

constexpr int kTaskbarHeight = 26;
constexpr DWORD kAllFlags = SHFS_SHOWTASKBAR | SHFS_HIDETASKBAR | SHFS_SHOWSIPBUTTON |
                            SHFS_HIDESIPBUTTON | SHFS_SHOWSTARTICON | SHFS_HIDESTARTICON;

// Allocated once and never freed, so code that still runs during process exit finds the mutex
// usable, whatever static destructors have already run.
std::mutex& TaskbarMutex() {
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}
HWND g_taskbar = nullptr;  // under TaskbarMutex()

// Applies a show/hide pair of flags; false when both are asked for.
bool Apply(DWORD state, DWORD show, DWORD hide, bool* hidden) {
  // A conflict is found before *hidden is touched. With neither flag of the pair given, *hidden
  // keeps its value.
  if ((state & show) && (state & hide)) return false;
  if (state & show) *hidden = false;
  if (state & hide) *hidden = true;
  return true;
}

}  // namespace

HWND EnsureTaskbar() {
  std::lock_guard<std::mutex> lock(TaskbarMutex());
  // The lock is held from this test to the assignment, so two callers can't each make a taskbar.
  // One that has been destroyed is made anew.
  if (g_taskbar == nullptr || !IsWindow(g_taskbar)) {
    RECT rect{0, 0, kScreenWidth, kTaskbarHeight};
    g_taskbar = window::CreateSystemWindow(u"HHTaskbar", rect, true);
  }
  return g_taskbar;
}

}  // namespace platform::shell

BOOL SHFullScreen(HWND handle, DWORD state) {
  using namespace platform;
  kernel::Guard guard;
  auto window = window::Find(handle);
  DWORD error = ERROR_SUCCESS;
  if (!window) {
    error = ERROR_INVALID_WINDOW_HANDLE;
  } else if ((state & ~shell::kAllFlags) != 0) {
    error = ERROR_INVALID_PARAMETER;
  } else {
    // Work goes on in a copy, so a refused call changes nothing: SHFS_HIDETASKBAR with both SIP
    // button flags sets next.taskbarHidden, then fails on the second pair, and window->fullScreen
    // stays as it was. A state of 0 is accepted and still counted.
    window::FullScreenState next = window->fullScreen;
    if (!shell::Apply(state, SHFS_SHOWTASKBAR, SHFS_HIDETASKBAR, &next.taskbarHidden) ||
        !shell::Apply(state, SHFS_SHOWSIPBUTTON, SHFS_HIDESIPBUTTON, &next.sipButtonHidden) ||
        !shell::Apply(state, SHFS_SHOWSTARTICON, SHFS_HIDESTARTICON, &next.startIconHidden)) {
      error = ERROR_INVALID_PARAMETER;
    } else {
      window->fullScreen = next;
      window->fullScreenCalls++;
      window->lastFullScreenFlags = state;
    }
  }
  if (error == ERROR_SUCCESS) return TRUE;
  guard.Unlock();
  SetLastError(error);
  return FALSE;
}
