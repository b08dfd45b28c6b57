// A view into the kernel for tests: how many waits an object holds. Kept in
// a file of its own so that only programs that call it link it.
#include <platform/test_seams.h>

#include "kernel.h"

int platform::testing::ThreadsWaitingOn(HANDLE handle) {
  platform::kernel::Guard guard;
  auto object = platform::kernel::Lookup(handle);
  return object ? static_cast<int>(object->WaiterCount()) : -1;
}
