// The testing library's versions of the platform's seams (src/seams.h),
// which tests link in place of the program's: a thread creation made to
// fail, a forged trusted user id, observers of DefWindowProcW and
// MessageBoxW, and waits made to fail, each set through test_seams.h or
// shell_state.h.
#include <platform/shell_state.h>
#include <platform/test_seams.h>

#include <unistd.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

#include "../src/seams.h"

namespace {

struct Seams {
  std::mutex mutex;
  std::shared_ptr<const platform::testing::DefWindowProcObserver> defWindowProc;
  std::shared_ptr<const platform::testing::MessageBoxObserver> messageBox;
  std::map<HANDLE, int> failingWaits;  // a negative count: until cleared
};

// The error code of the next CreateThread to fail, or kNoFailure.
constexpr int64_t kNoFailure = -1;
std::atomic<int64_t> g_failNextCreateThread{kNoFailure};
// The uid whose peers are trusted, or -1 for the process's own.
std::atomic<int64_t> g_trustedUid{-1};

Seams& TheSeams() {
  static Seams* seams = new Seams;
  return *seams;
}

}  // namespace

namespace platform::testing {

void FailNextCreateThread(DWORD error) {
  g_failNextCreateThread = error;
}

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

namespace platform::shell {

void SetTrustedUidForTesting(uint32_t uid) {
  g_trustedUid.store(uid);
}
void ClearTrustedUidForTesting() {
  g_trustedUid.store(-1);
}

}  // namespace platform::shell

namespace platform::seams {

bool RefuseThreadCreation(DWORD* error) {
  const int64_t code = g_failNextCreateThread.exchange(kNoFailure);
  if (code == kNoFailure) return false;
  *error = DWORD(code);
  return true;
}

uint32_t TrustedPeerUid() {
  const int64_t forged = g_trustedUid.load();
  return forged >= 0 ? uint32_t(forged) : geteuid();
}

// The observers run outside the lock, so that they may call the platform.
void EnteringDefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<const testing::DefWindowProcObserver> observer;
  {
    std::lock_guard<std::mutex> hold(TheSeams().mutex);
    observer = TheSeams().defWindowProc;
  }
  if (observer) (*observer)(window, message, wParam, lParam);
}

void EnteringMessageBox(LPCWSTR text) {
  std::shared_ptr<const testing::MessageBoxObserver> observer;
  {
    std::lock_guard<std::mutex> hold(TheSeams().mutex);
    observer = TheSeams().messageBox;
  }
  if (observer) (*observer)(text);
}

bool RefuseWait(DWORD count, const HANDLE* handles) {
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

}  // namespace platform::seams
