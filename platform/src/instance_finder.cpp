// The finder's side of single instance, and the protocol's one client. A
// question is put to every entry asked at once, each on a socket that never
// blocks, and the whole of it, connecting included, has one deadline: a
// crowd of peers that never answer costs it that much in all, and hides no
// entry that does answer. Both ends check that the peer is the same user;
// an entry whose process is gone refuses connections and is removed by
// whoever finds it.
#include <dirent.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "instance.h"
#include "instance_address.h"
#include "instance_folder.h"
#include "instance_lock.h"
#include "instance_wire.h"
#include "window.h"

namespace platform::instance {
namespace {

// One entry being asked.
class Asked {
 public:
  enum class State { Connecting, Sending, Reading, Done };

  explicit Asked(std::string entry) : path_(std::move(entry)), address_(path_) {}
  Asked(const Asked&) = delete;
  Asked& operator=(const Asked&) = delete;
  ~Asked() { Finish(); }

  // False when the entry cannot be asked at all.
  bool Start() {
    if (!address_.Ok()) return false;
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd_ < 0) return false;
    Connect();
    return state_ != State::Done;
  }

  const std::string& Path() const { return path_; }
  State Now() const { return state_; }
  pollfd Poll() const {
    short events = state_ == State::Sending ? POLLOUT : state_ == State::Reading ? POLLIN : 0;
    return {fd_, events, 0};
  }

  // Takes the next step; true once the entry has said yes.
  bool Advance(short revents, const std::string& request) {
    if (state_ == State::Connecting) return Connect(), false;
    if (state_ == State::Done || revents == 0) return false;
    if (state_ == State::Sending) {
      ssize_t n = send(fd_, request.data() + sent_, request.size() - sent_, MSG_NOSIGNAL);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) return false;
      if (n <= 0) return Finish(), false;
      sent_ += size_t(n);
      if (sent_ == request.size()) state_ = State::Reading;
      return false;
    }
    char reply = 0;
    ssize_t n = recv(fd_, &reply, 1, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return false;
    Finish();
    return n == 1 && reply == kYes;
  }

 private:
  void Connect() {
    if (connect(fd_, address_.Get(), address_.Size()) == 0) {
      // the other end must be the same user, like the one it answers
      if (PeerTrusted(fd_)) {
        state_ = State::Sending;
      } else {
        Finish();
      }
      return;
    }
    const int error = errno;
    if (error == EAGAIN || error == EINTR) return;  // a full backlog: tried again
    // nobody listens: the process that made it is gone
    if (error == ECONNREFUSED && OurSocket(path_)) unlink(path_.c_str());
    Finish();
  }
  void Finish() {
    state_ = State::Done;
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

  std::string path_;
  SocketAddress address_;  // kept: a long path's address holds its folder open
  int fd_ = -1;
  State state_ = State::Connecting;
  size_t sent_ = 0;
};

// Puts request to the entries at paths; the first to say yes, or "" when
// none does before the deadline.
std::string FirstToSayYes(const std::vector<std::string>& paths, const std::string& request) {
  const Clock::time_point deadline = Clock::now() + kExchangeTime;
  std::vector<std::unique_ptr<Asked>> asked;
  for (const std::string& path : paths) {
    auto entry = std::make_unique<Asked>(path);
    if (entry->Start()) asked.push_back(std::move(entry));
  }
  while (!asked.empty() && Clock::now() < deadline) {
    std::vector<pollfd> polled;
    bool waitingForRoom = false;
    for (auto& a : asked) {
      waitingForRoom |= a->Now() == Asked::State::Connecting;
      polled.push_back(a->Poll());
    }
    // A full backlog is tried again every few milliseconds.
    int timeout = MillisecondsLeft(deadline);
    if (waitingForRoom) timeout = std::min(timeout, 5);
    int n = poll(polled.data(), polled.size(), timeout);
    if (n < 0 && errno != EINTR) break;
    for (size_t i = 0; i < asked.size(); ++i) {
      if (asked[i]->Advance(polled[i].revents, request)) return asked[i]->Path();
    }
    std::erase_if(asked, [](const auto& a) { return a->Now() == Asked::State::Done; });
  }
  return "";
}

// The remote handles handed out so far, each naming one entry.
struct Remotes {
  std::mutex mutex;
  std::map<uintptr_t, std::string> paths;
  uintptr_t nextSerial = 0x1000;
};

Remotes& R() {
  static Remotes* remotes = new Remotes;
  return *remotes;
}

HWND RemoteHandleFor(const std::string& path) {
  Remotes& r = R();
  std::lock_guard<std::mutex> lock(r.mutex);
  for (auto& [value, known] : r.paths)
    if (known == path) return reinterpret_cast<HWND>(value);
  uintptr_t value = (r.nextSerial++ << 3) | window::kRemoteBit;
  r.paths.emplace(value, path);
  return reinterpret_cast<HWND>(value);
}

bool RemotePath(HWND handle, std::string* path) {
  Remotes& r = R();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.paths.find(reinterpret_cast<uintptr_t>(handle));
  if (it == r.paths.end()) return false;
  *path = it->second;
  return true;
}

}  // namespace

HWND FindRemote(LPCWSTR className, LPCWSTR windowName) {
  std::string folder = Folder();
  if (folder.empty()) return nullptr;
  // Another process that looked before this one has its window made first.
  ClaimFirstLook(folder);
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir))
      if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  const std::string own = std::to_string(getpid()) + "-";
  std::vector<std::string> paths;
  for (const std::string& name : names) {
    if (name.compare(0, own.size(), own) == 0) continue;  // ours were searched already
    std::string path = folder + "/" + name;
    if (OurSocket(path)) paths.push_back(std::move(path));
  }
  const std::string found = FirstToSayYes(paths, QueryFor(className, windowName));
  if (found.empty()) return nullptr;
  EndFirstLook();
  return RemoteHandleFor(found);
}

bool ActivateRemote(HWND window) {
  std::string path;
  if (RemotePath(window, &path) && !FirstToSayYes({path}, ActivateRequest()).empty()) return true;
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return false;
}

bool RemoteAlive(HWND window) {
  std::string path;
  return RemotePath(window, &path) && !FirstToSayYes({path}, QueryFor(nullptr, nullptr)).empty();
}

}  // namespace platform::instance
