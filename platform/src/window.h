// Window classes and windows of the process. The tables live under the
// kernel lock; window procedures are always called with it released.
#ifndef TIPSOGRAPH_PLATFORM_SRC_WINDOW_H
#define TIPSOGRAPH_PLATFORM_SRC_WINDOW_H

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace platform::window {

struct Class {
  std::u16string name;
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC procedure = nullptr;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
};

struct FullScreenState {
  bool taskbarHidden = false;
  bool sipButtonHidden = false;
  bool startIconHidden = false;
};

struct Window {
  HWND handle = nullptr;
  std::shared_ptr<Class> windowClass;
  std::u16string title;
  DWORD style = 0;
  DWORD exStyle = 0;
  HWND parent = nullptr;
  RECT rect{};
  bool visible = false;
  bool minimized = false;
  bool destroying = false;
  // The creating thread; 0 for the shell's own windows, which any thread
  // may call and which take no posted messages.
  DWORD thread = 0;
  FullScreenState fullScreen;
  int fullScreenCalls = 0;
  DWORD lastFullScreenFlags = 0;
};

// Local handles are multiples of 8; the handles of other processes'
// windows have bit 1 set (instance_finder.cpp). Bit 0 is left free: the program
// sets it on a handle it brings to the front.
constexpr uintptr_t kRemoteBit = 2;
inline bool IsRemoteHandle(HWND window) {
  return (reinterpret_cast<uintptr_t>(window) & kRemoteBit) != 0;
}

// Under the kernel lock.
std::shared_ptr<Window> Find(HWND window);
// The first live top-level window of the program (not the shell's).
HWND MainWindow();
bool IsProgramTopLevel(const Window& window);
bool OwnsWindows(DWORD thread);
// Case-blind, as class names are.
bool SameClassName(const std::u16string& a, LPCWSTR b);

// Makes a window of the shell's (no owning thread, not published).
// What DefWindowProcW does (def_window_proc.cpp, a unit of its own so that
// the testing library can watch the calls).
LRESULT DefaultProcessing(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

HWND CreateSystemWindow(LPCWSTR className, const RECT& rect, bool visible);

// Makes window the foreground window, restoring it if it was minimized and
// sending WM_ACTIVATE to it and to the window it replaces. On the window's
// own thread; raiseHost also brings the host window to the front.
void Activate(HWND window, bool raiseHost);

// The close of the program asked for from outside it (a signal), under
// the kernel lock. It is posted to the main window as its close command;
// before the program has made one it is kept, and the first top-level
// window the program makes finds it in its queue. Once the program's
// windows are gone it has nothing to close.
enum class CloseRequest { Posted, Kept, NothingLeft };
CloseRequest RequestClose();
// A close that RequestClose kept is still waiting for its window (under the
// kernel lock).
bool CloseKept();

}  // namespace platform::window

namespace platform::shell {
// The taskbar window, made on first use.
HWND EnsureTaskbar();
}  // namespace platform::shell

#endif
