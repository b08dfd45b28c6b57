// The test side of the hooks in test_hooks.h: observers of DefWindowProcW
// and MessageBoxW, and waits made to fail. Kept in a file of its own that
// nothing of the platform calls, so that only programs that use it link it.
#include <platform/test_seams.h>

#include <map>
#include <memory>
#include <mutex>

#include "test_hooks.h"

namespace {

struct Seams {
  std::mutex mutex;
  std::shared_ptr<const platform::testing::DefWindowProcObserver> defWindowProc;
  std::shared_ptr<const platform::testing::MessageBoxObserver> messageBox;
  std::map<HANDLE, int> failingWaits;  // a negative count: until cleared
};

Seams& TheSeams() {
  static Seams* seams = new Seams;
  return *seams;
}

}  // namespace

namespace platform::testing {

void WatchDefWindowProc(DefWindowProcObserver observer) {
  Seams& seams = TheSeams();
  std::lock_guard<std::mutex> hold(seams.mutex);
  seams.defWindowProc =
      observer ? std::make_shared<const DefWindowProcObserver>(std::move(observer)) : nullptr;
}

void WatchMessageBox(MessageBoxObserver observer) {
  Seams& seams = TheSeams();
  std::lock_guard<std::mutex> hold(seams.mutex);
  seams.messageBox =
      observer ? std::make_shared<const MessageBoxObserver>(std::move(observer)) : nullptr;
}

void FailWaitsOn(HANDLE handle, int count) {
  Seams& seams = TheSeams();
  std::lock_guard<std::mutex> hold(seams.mutex);
  if (count == 0) {
    seams.failingWaits.erase(handle);
  } else {
    seams.failingWaits[handle] = count;
  }
}

}  // namespace platform::testing

namespace platform::testhooks {

// The observers run outside the lock, so that they may call the platform.
void DefWindowProcCalled(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<const testing::DefWindowProcObserver> observer;
  {
    std::lock_guard<std::mutex> hold(TheSeams().mutex);
    observer = TheSeams().defWindowProc;
  }
  if (observer) (*observer)(window, message, wParam, lParam);
}

void MessageBoxCalled(LPCWSTR text) {
  std::shared_ptr<const testing::MessageBoxObserver> observer;
  {
    std::lock_guard<std::mutex> hold(TheSeams().mutex);
    observer = TheSeams().messageBox;
  }
  if (observer) (*observer)(text);
}

bool WaitFails(DWORD count, const HANDLE* handles) {
  Seams& seams = TheSeams();
  std::lock_guard<std::mutex> hold(seams.mutex);
  for (DWORD i = 0; i < count; ++i) {
    auto it = seams.failingWaits.find(handles[i]);
    if (it == seams.failingWaits.end()) continue;
    if (it->second > 0 && --it->second == 0) seams.failingWaits.erase(it);
    return true;
  }
  return false;
}

}  // namespace platform::testhooks
