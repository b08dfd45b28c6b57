// The SDL host's guard against one X error that is no error of ours. SDL
// wakes a thread that waits for events by sending an event to the window
// over a second connection to the X server; when the window is destroyed
// over the first connection at that moment, the server may see the destroy
// first and answer the send with BadWindow, which Xlib's default handler
// turns into the end of the process. That one error is dropped; every
// other error goes to the handler that was there before.
#include "x11_errors.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <mutex>

namespace platform::host {
namespace {

XErrorHandler g_previous = nullptr;

int OnXError(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return g_previous != nullptr ? g_previous(display, error) : 0;
}

}  // namespace

void IgnoreLateWakeupErrors() {
  static std::once_flag once;
  std::call_once(once, [] { g_previous = XSetErrorHandler(OnXError); });
}

}  // namespace platform::host
