// The objects a wait is for, looked up in this unit of its own so that a
// test build can link a version that fails chosen waits (platform/testing).
#include "kernel.h"

bool platform::kernel::ResolveWaitHandles(DWORD count, const HANDLE* handles,
                                          std::vector<std::shared_ptr<Object>>* objects) {
  objects->assign(count, nullptr);
  for (DWORD i = 0; i < count; ++i) {
    (*objects)[i] = Lookup(handles[i]);
    if (!(*objects)[i]) return false;
  }
  return true;
}
