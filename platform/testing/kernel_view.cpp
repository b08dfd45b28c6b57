// A view into the kernel for tests: how many waits an object holds.
#include <platform/test_seams.h>

#include "../src/kernel.h"

int platform::testing::ThreadsWaitingOn(HANDLE handle) {
  platform::kernel::Guard guard;
  auto object = platform::kernel::Lookup(handle);
  return object ? static_cast<int>(object->WaiterCount()) : -1;
}
