// The testing library's DefWindowProcW and MessageBoxW, in place of the
// platform's def_window_proc.cpp and messagebox.cpp: each hands the call
// to the observer a test set (WatchDefWindowProc, WatchMessageBox) before
// it does what the platform's does.
#include <platform/device_screen.h>
#include <platform/test_seams.h>

#include <memory>
#include <mutex>

#include "../src/window.h"

namespace {

struct Observers {
  std::mutex mutex;
  std::shared_ptr<const platform::testing::DefWindowProcObserver> defWindowProc;
  std::shared_ptr<const platform::testing::MessageBoxObserver> messageBox;
};

Observers& TheObservers() {
  static Observers* observers = new Observers;
  return *observers;
}

// The observer is called outside the lock, so that it may call the
// platform.
template <typename Observer>
std::shared_ptr<const Observer> Current(std::shared_ptr<const Observer> Observers::*which) {
  std::lock_guard<std::mutex> hold(TheObservers().mutex);
  return TheObservers().*which;
}

}  // namespace

void platform::testing::WatchDefWindowProc(DefWindowProcObserver observer) {
  std::lock_guard<std::mutex> hold(TheObservers().mutex);
  TheObservers().defWindowProc =
      observer ? std::make_shared<const DefWindowProcObserver>(std::move(observer)) : nullptr;
}

void platform::testing::WatchMessageBox(MessageBoxObserver observer) {
  std::lock_guard<std::mutex> hold(TheObservers().mutex);
  TheObservers().messageBox =
      observer ? std::make_shared<const MessageBoxObserver>(std::move(observer)) : nullptr;
}

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (auto observer = Current(&Observers::defWindowProc))
    (*observer)(window, message, wParam, lParam);
  return platform::window::DefaultProcessing(window, message, wParam, lParam);
}

int MessageBoxW(HWND, LPCWSTR text, LPCWSTR caption, UINT) {
  if (auto observer = Current(&Observers::messageBox)) (*observer)(text);
  platform::TheDeviceScreen().ShowMessageBox(caption ? caption : u"", text ? text : u"");
  return IDOK;
}
