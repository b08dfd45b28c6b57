// Message queues: one per thread. Posted messages go to the queue of the
// window's thread; a thread can only take messages from its own queue.
#include "instance.h"
#include "kernel.h"
#include "window.h"

namespace {

using platform::kernel::Guard;

POINT CursorNow() {
  POINT point{0, 0};
  GetCursorPos(&point);
  return point;
}

// The window procedure of a window of the calling thread (or of the
// shell's); null with the last error set otherwise.
WNDPROC ProcedureFor(HWND handle) {
  DWORD error = ERROR_SUCCESS;
  WNDPROC procedure = nullptr;
  {
    Guard guard;
    auto window = platform::window::Find(handle);
    if (!window) {
      error = ERROR_INVALID_WINDOW_HANDLE;
    } else if (window->thread != 0 && window->thread != platform::kernel::Self().id) {
      // Sending to another thread's window would block this thread on that
      // one's message loop; the program only posts across threads.
      error = ERROR_NOT_SUPPORTED;
    } else {
      procedure = window->windowClass->procedure;
    }
  }
  if (!procedure) SetLastError(error);
  return procedure;
}

}  // namespace

BOOL PostMessageW(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  if (platform::window::IsRemoteHandle(handle)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  MSG posted{handle, message, wParam, lParam, GetTickCount(), CursorNow()};
  auto& self = platform::kernel::Self();
  Guard guard;
  DWORD owner = self.id;
  if (handle != nullptr) {
    auto window = platform::window::Find(handle);
    if (!window || window->destroying) {
      guard.Unlock();
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    if (window->thread == 0) return TRUE;  // the shell's windows take nothing posted
    owner = window->thread;
  }
  auto thread = platform::kernel::FindThread(owner);
  if (!thread) {
    guard.Unlock();
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  platform::kernel::Enqueue(*thread, posted);
  return TRUE;
}

LRESULT SendMessageW(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC procedure = ProcedureFor(handle);
  return procedure ? procedure(handle, message, wParam, lParam) : 0;
}

void PostQuitMessage(int exitCode) {
  auto& self = platform::kernel::Self();
  MSG quit{nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0, GetTickCount(), CursorNow()};
  Guard guard;
  platform::kernel::Enqueue(self, quit);
}

BOOL PeekMessageW(LPMSG message, HWND window, UINT filterMin, UINT filterMax, UINT remove) {
  if (message == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (platform::kernel::IsHostThread()) platform::kernel::PumpHostInput();
  auto& self = platform::kernel::Self();
  const platform::kernel::MessageFilter filter{window, filterMin, filterMax};
  for (;;) {
    MSG internal{};
    {
      Guard guard;
      auto it = self.queue.begin();
      for (; it != self.queue.end(); ++it)
        if (platform::kernel::MessageMatches(*it, QS_ALLINPUT, filter)) break;
      if (it == self.queue.end()) return FALSE;
      if (it->message != platform::kernel::kInternalActivate) {
        *message = *it;
        if (remove & PM_REMOVE) self.queue.erase(it);
        return TRUE;
      }
      internal = *it;
      self.queue.erase(it);
    }
    platform::window::Activate(internal.hwnd, internal.wParam != 0);
  }
}

BOOL GetMessageW(LPMSG message, HWND window, UINT filterMin, UINT filterMax) {
  if (message == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  const platform::kernel::MessageFilter filter{window, filterMin, filterMax};
  while (!PeekMessageW(message, window, filterMin, filterMax, PM_REMOVE)) {
    if (platform::kernel::Wait(0, nullptr, INFINITE, QS_ALLINPUT, &filter) == WAIT_FAILED)
      return -1;
  }
  return message->message == WM_QUIT ? FALSE : TRUE;
}

// Key messages are not turned into character messages: nothing here reads
// them. The result is that of the device for key messages.
BOOL TranslateMessage(const MSG* message) {
  return message != nullptr && (message->message == WM_KEYDOWN || message->message == WM_KEYUP);
}

LRESULT DispatchMessageW(const MSG* message) {
  if (message == nullptr || message->hwnd == nullptr) return 0;
  return SendMessageW(message->hwnd, message->message, message->wParam, message->lParam);
}
