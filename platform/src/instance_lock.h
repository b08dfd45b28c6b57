// The first start's claim on single instance. A look for another process's
// window and the publishing of this process's own are two steps, with the
// program's window being made in between: two processes starting together
// would both look before either has published. The look therefore takes the
// entries' folder's lock and keeps it until this process has published its
// first top-level window, or has found one, or ends; another process's look
// waits for it, on the lock file's events and for a bounded time.
#ifndef TIPSOGRAPH_PLATFORM_SRC_INSTANCE_LOCK_H
#define TIPSOGRAPH_PLATFORM_SRC_INSTANCE_LOCK_H

#include <string>

namespace platform::instance {

// Before this process's first look in folder: waits for another look's
// claim to end, then claims. Later calls do nothing.
void ClaimFirstLook(const std::string& folder);

// The look found a window, or this process has published its own: the
// claim ends.
void EndFirstLook();

}  // namespace platform::instance

#endif
