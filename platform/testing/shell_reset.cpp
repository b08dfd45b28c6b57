// The reset between tests that share one process: every window and class
// dropped without messages, the calling thread's queue emptied, the input
// state and a forged trusted uid forgotten. The taskbar is made anew on its
// next use, as its window is gone.
#include <platform/shell_state.h>

#include "../src/kernel.h"
#include "../src/window.h"

namespace platform::shell {

void ResetForTesting() {
  window::ResetAll();
  auto& self = kernel::Self();
  {
    kernel::Guard guard;
    self.queue.clear();
  }
  kernel::ResetInput();
  ClearTrustedUidForTesting();
}

}  // namespace platform::shell
