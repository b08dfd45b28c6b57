/*
 * Fills in a Unix socket address at construction; a step that fails leaves ok_ false, so Ok() has
 * to be asked before Get().
 */
#include "instance_address.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace platform::instance {

SocketAddress::SocketAddress(const std::string& path) {
  address_.sun_family = AF_UNIX;
  if (path.size() < sizeof address_.sun_path) {
    std::memcpy(address_.sun_path, path.c_str(), path.size() + 1);
    ok_ = true;
    return;
  }
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return;
  const std::string folder = path.substr(0, slash);
  folder_ = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder_ < 0) return;
  int n = std::snprintf(address_.sun_path, sizeof address_.sun_path, "/proc/self/fd/%d%s", folder_,
                        path.c_str() + slash);
  // snprintf returns the length it needed, so a name too long even for this form is refused, not
  // cut short.
  ok_ = n > 0 && size_t(n) < sizeof address_.sun_path;
}

SocketAddress::~SocketAddress() {
  if (folder_ >= 0) close(folder_);
}

}  // namespace platform::instance
