// The socket address of a single-instance entry. A path too long for
// sun_path is reached through a descriptor of its folder,
// /proc/self/fd/N/name, held as long as the address lives.
#ifndef TIPSOGRAPH_PLATFORM_SRC_INSTANCE_ADDRESS_H
#define TIPSOGRAPH_PLATFORM_SRC_INSTANCE_ADDRESS_H

#include <sys/socket.h>
#include <sys/un.h>

#include <string>

namespace platform::instance {

class SocketAddress {
 public:
  explicit SocketAddress(const std::string& path);
  ~SocketAddress();
  SocketAddress(const SocketAddress&) = delete;
  SocketAddress& operator=(const SocketAddress&) = delete;

  bool Ok() const { return ok_; }
  const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&address_); }
  socklen_t Size() const { return sizeof address_; }

 private:
  sockaddr_un address_{};
  int folder_ = -1;
  bool ok_ = false;
};

}  // namespace platform::instance

#endif
