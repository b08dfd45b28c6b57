// Single instance across processes: the top-level windows of the program
// are published as Unix sockets in a folder of the user's, answered by a
// listener thread; other processes of the same user find them there. The
// folder (instance_folder), the socket address (instance_address), the
// protocol (instance_wire), the owner's listener (instance_listener), the
// finder, the protocol's one client (instance_finder), and the first
// look's claim on the folder's lock (instance_lock), each have a file of
// their own.
#ifndef TIPSOGRAPH_PLATFORM_SRC_INSTANCE_H
#define TIPSOGRAPH_PLATFORM_SRC_INSTANCE_H

#include <windows.h>

namespace platform::instance {

// Called without the kernel lock.
void Publish(HWND window);
void Unpublish(HWND window);
void UnpublishAll();

// A matching top-level window of another process, as a remote handle;
// null when there is none. Either name may be null for "any".
HWND FindRemote(LPCWSTR className, LPCWSTR windowName);
// Asks the owner of a remote window to bring it to the front.
bool ActivateRemote(HWND window);
bool RemoteAlive(HWND window);

}  // namespace platform::instance

#endif
