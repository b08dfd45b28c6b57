// The testing library's lookup of a wait's handles, in place of the
// platform's wait_handles.cpp: a handle a test named (FailWaitsOn) fails
// the wait as if it were not valid.
#include <platform/test_seams.h>

#include <map>
#include <mutex>

#include "../src/kernel.h"

namespace {

struct FailingWaits {
  std::mutex mutex;              // taken inside the kernel lock, never around it
  std::map<HANDLE, int> counts;  // a negative count: until cleared
};

FailingWaits& Failing() {
  static FailingWaits* failing = new FailingWaits;
  return *failing;
}

// True when this wait is one of those to fail; counts it.
bool Refused(DWORD count, const HANDLE* handles) {
  FailingWaits& failing = Failing();
  std::lock_guard<std::mutex> hold(failing.mutex);
  for (DWORD i = 0; i < count; ++i) {
    auto it = failing.counts.find(handles[i]);
    if (it == failing.counts.end()) continue;
    if (it->second > 0 && --it->second == 0) failing.counts.erase(it);
    return true;
  }
  return false;
}

}  // namespace

void platform::testing::FailWaitsOn(HANDLE handle, int count) {
  FailingWaits& failing = Failing();
  std::lock_guard<std::mutex> hold(failing.mutex);
  if (count == 0) {
    failing.counts.erase(handle);
  } else {
    failing.counts[handle] = count;
  }
}

bool platform::kernel::ResolveWaitHandles(DWORD count, const HANDLE* handles,
                                          std::vector<std::shared_ptr<Object>>* objects) {
  if (Refused(count, handles)) return false;
  objects->assign(count, nullptr);
  for (DWORD i = 0; i < count; ++i) {
    (*objects)[i] = Lookup(handles[i]);
    if (!(*objects)[i]) return false;
  }
  return true;
}
