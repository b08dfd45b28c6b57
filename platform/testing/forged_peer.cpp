// The testing library's check of a single-instance peer, in place of the
// platform's instance_peer.cpp: the trusted user may be forged
// (SetTrustedUidForTesting), so that a test can stand for another user on
// either end.
#include <platform/shell_state.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

#include "../src/instance_wire.h"

namespace {

// The uid whose peers are trusted, or -1 for the process's own.
std::atomic<int64_t> g_trustedUid{-1};

}  // namespace

void platform::shell::SetTrustedUidForTesting(uint32_t uid) {
  g_trustedUid.store(uid);
}

void platform::shell::ClearTrustedUidForTesting() {
  g_trustedUid.store(-1);
}

bool platform::instance::PeerTrusted(int fd) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
  const int64_t forged = g_trustedUid.load();
  return credentials.uid == (forged >= 0 ? uint32_t(forged) : geteuid());
}
