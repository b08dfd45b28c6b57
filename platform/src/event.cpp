// Events: manual reset (stays set until reset, releases every wait) or
// automatic reset (each set releases exactly one wait).
#include "kernel.h"

namespace platform::kernel {
namespace {

class Event : public Object {
 public:
  Event(bool manualReset, bool initialState) : manual_(manualReset), set_(initialState) {}

  bool Signalled() const override { return set_; }
  void Satisfy() override {
    if (!manual_) set_ = false;
  }

  void Set() {
    if (manual_) {
      set_ = true;
      WakeAll();
    } else if (!set_ && !GrantOne()) {
      // nobody waits: the event keeps the signal for the next wait
      set_ = true;
    }
  }
  void Reset() { set_ = false; }
  // Releases the waits that are blocked right now (one for an auto-reset
  // event) and leaves the event reset.
  void Pulse() {
    if (manual_) {
      GrantAll();
    } else {
      GrantOne();
    }
    set_ = false;
  }

 private:
  const bool manual_;
  bool set_;
};

}  // namespace
}  // namespace platform::kernel

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR name) {
  using namespace platform::kernel;
  if (name != nullptr && name[0] != 0) {
    // named events are shared between processes on the device; nothing here needs one
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  auto event = std::make_shared<Event>(manualReset != FALSE, initialState != FALSE);
  Guard guard;
  return Insert(std::move(event));
}

BOOL EventModify(HANDLE handle, DWORD function) {
  using namespace platform::kernel;
  Guard guard;
  auto event = LookupAs<Event>(handle);
  DWORD error = ERROR_SUCCESS;
  if (!event) {
    error = ERROR_INVALID_HANDLE;
  } else if (function == EVENT_SET) {
    event->Set();
  } else if (function == EVENT_RESET) {
    event->Reset();
  } else if (function == EVENT_PULSE) {
    event->Pulse();
  } else {
    error = ERROR_INVALID_PARAMETER;
  }
  guard.Unlock();
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}
