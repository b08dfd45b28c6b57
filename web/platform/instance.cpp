// The browser forms of the single-instance and signal services. A browser
// runs one copy of the program per site: the page takes a lock of the
// browser's before it starts the program at all, so no window of another
// copy can ever be found, and a page has no signals to turn into the close
// command (its hide and close become that command in the web host).
#include <platform/signals.h>

#include "instance.h"

namespace platform::instance {

void Publish(HWND) {}
void Unpublish(HWND) {}
void UnpublishAll() {}

HWND FindRemote(LPCWSTR, LPCWSTR) {
  return nullptr;
}
bool ActivateRemote(HWND) {
  return false;
}
bool RemoteAlive(HWND) {
  return false;
}

}  // namespace platform::instance

namespace platform::signals {
void Install() {}
}  // namespace platform::signals
