#define TIPSOGRAPH_WIN_DESKTOP_CALLS
#include "single_instance.h"

#include <string>

namespace tipsograph_win {
namespace {

// How long a later start waits for the first's window: far more than a
// start takes, and a first that hangs costs no more than this.
constexpr DWORD kWaitForFirstMs = 15000;

HANDLE g_first = nullptr;   // the mutex, held for the process's life
HANDLE g_window = nullptr;  // manual reset: set once the window is made

// A kernel object's name in the session for className and what it stands
// for; a backslash would name a namespace.
std::wstring ObjectName(LPCWSTR className, const wchar_t* what) {
  std::wstring name = L"Local\\Morvel.";
  for (const wchar_t* c = className; *c != 0; ++c) name.push_back(*c == L'\\' ? L'_' : *c);
  return name + L"." + what;
}

// This start is the first: what a start before it announced is not this
// one's window.
HWND BecomeFirst(HANDLE first, HANDLE window) {
  g_first = first;
  g_window = window;
  if (g_window != nullptr) ResetEvent(g_window);
  return nullptr;
}

}  // namespace

HWND FindRunningCopy(LPCWSTR className, LPCWSTR title) {
  if (className == nullptr || IS_INTRESOURCE(className) || g_first != nullptr) {
    return ::FindWindowW(className, title);
  }
  HANDLE first = CreateMutexW(nullptr, TRUE, ObjectName(className, L"instance").c_str());
  const bool earlier = GetLastError() == ERROR_ALREADY_EXISTS;
  // Without the mutex this start cannot tell: it looks, as it always did.
  if (first == nullptr) return ::FindWindowW(className, title);
  HANDLE window = CreateEventW(nullptr, TRUE, FALSE, ObjectName(className, L"window").c_str());
  if (!earlier || window == nullptr) return BecomeFirst(first, window);

  // Another start holds the mutex: its window, once made; the mutex, once
  // it has ended (abandoned, it comes to this start).
  const DWORD start = GetTickCount();
  HANDLE waited[2] = {window, first};
  DWORD count = 2;
  for (;;) {
    const DWORD spent = GetTickCount() - start;
    const DWORD left = spent < kWaitForFirstMs ? kWaitForFirstMs - spent : 0;
    const DWORD woke = WaitForMultipleObjects(count, waited + (2 - count), FALSE, left);
    const DWORD mutexIndex = count - 1;
    if (woke == WAIT_OBJECT_0 + mutexIndex || woke == WAIT_ABANDONED_0 + mutexIndex) {
      return BecomeFirst(first, window);
    }
    if (woke == WAIT_OBJECT_0 && count == 2) {
      HWND found = ::FindWindowW(className, title);
      if (found != nullptr) {
        CloseHandle(window);
        CloseHandle(first);
        return found;
      }
      // Its window is gone already: it is ending. Wait for its end alone.
      count = 1;
      continue;
    }
    // The bound, or a wait that failed: look, as without the mutex.
    CloseHandle(window);
    CloseHandle(first);
    return ::FindWindowW(className, title);
  }
}

void AnnounceWindow() {
  if (g_window != nullptr) SetEvent(g_window);
}

}  // namespace tipsograph_win
