// A link-time double of the graphics kit for the frame's tests: every call
// is logged in order, and the results that matter to the frame can be
// forced. Surfaces hold no pixels; the back buffer carries a generation
// number so a test can tell which fetch a frame drew into.
#ifndef TIPSOGRAPH_TESTS_FAKES_FAKE_KIT_H
#define TIPSOGRAPH_TESTS_FAKES_FAKE_KIT_H

#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "frame/gapikit.h"

namespace fakekit {

struct Script {
  std::atomic<HRESULT> setDisplayMode{0};
  std::atomic<HRESULT> openDisplay{0};
  std::atomic<HRESULT> getBackBuffer{0};
  // Flip returns this once, then 0.
  std::atomic<HRESULT> nextFlip{0};
  // DeviceToLogical adds these, so a test can see that points were
  // converted.
  std::atomic<LONG> logicalDx{0};
  std::atomic<LONG> logicalDy{0};
};

Script& script();
// Clears the log and the script.
void Reset();

// Appends an entry of the caller's own (a hook, say) to the same log.
void Log(const std::string& entry);
std::vector<std::string> Calls();
int Count(const std::string& entry);
// The entries of the log that are in `of`, in their order.
std::vector<std::string> CallsAmong(const std::vector<std::string>& of);

// Which GetBackBuffer call the surface was last bound by (0: never).
int Generation(const CGapiSurface* surface);

}  // namespace fakekit

#endif
