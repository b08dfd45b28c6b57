// Whose peers the single-instance sockets trust: this process's user. A
// unit of its own, so that a test build can link a version that stands
// for another user (platform/testing).
#include <sys/socket.h>
#include <unistd.h>

#include "instance_wire.h"

bool platform::instance::PeerTrusted(int fd) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
  return credentials.uid == geteuid();
}
