// Single instance across processes. Each top-level window of the program is
// a Unix socket "<pid>-<handle>" in a folder only its user can enter
// ($XDG_RUNTIME_DIR/tipsograph, else "tipsograph-<uid>" in the temporary
// folder, $TMPDIR or the system's). A listener thread answers two requests:
// does this window have this class and title, and come to the front. Both
// ends check that the peer is the same user; an entry whose process is gone
// refuses connections and is removed by whoever finds it.
//
// No peer can hold the listener: it serves every connection at once without
// blocking, and each exchange, on either end, has one deadline for the whole
// of it. A peer that has not sent its whole request by then is dropped.
#include "instance.h"

#include "kernel.h"
#include "window.h"

#include "seams.h"
#include "service_thread.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace platform::instance {
namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kNoName = 0xFFFFFFFFu;  // "any" on the wire
constexpr uint32_t kMaxNameUnits = 256;
constexpr size_t kMaxRequest = 1 + 2 * (sizeof(uint32_t) + kMaxNameUnits * sizeof(WCHAR));
constexpr auto kExchangeTime = std::chrono::milliseconds(1000);
// Connections served at once; when more come, the oldest is dropped first,
// so that a crowd of silent peers cannot keep a real one waiting.
constexpr size_t kMaxExchanges = 128;
constexpr char kQuery = 'Q';
constexpr char kActivate = 'A';

bool PeerTrusted(int fd) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
  return credentials.uid == seams::TrustedPeerUid();
}

// Why the folder at path cannot hold the entries ("" when it can): it must
// be a folder, not a link to one, the user's own, with mode 0700. Made when
// missing.
std::string UnfitFolder(const std::string& path) {
  bool made = mkdir(path.c_str(), 0700) == 0;
  const int error = errno;
  if (!made && error != EEXIST) return path + " cannot be made: " + std::strerror(error);
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return path + ": " + std::strerror(errno);
  if (S_ISLNK(st.st_mode)) return path + " is a symbolic link";
  if (!S_ISDIR(st.st_mode)) return path + " is not a folder";
  // From here on the folder itself, whatever is renamed meanwhile.
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return path + ": " + std::strerror(errno);
  std::string why;
  if (made) fchmod(fd, 0700);  // the umask may have taken bits away
  if (fstat(fd, &st) != 0) {
    why = path + ": " + std::strerror(errno);
  } else if (st.st_uid != geteuid()) {
    why = path + " belongs to another user (uid " + std::to_string(st.st_uid) + ")";
  } else if ((st.st_mode & 07777) != 0700) {
    char mode[16];
    std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
    why = path + " has mode " + mode + ", not 0700";
  }
  close(fd);
  return why;
}

// Says once for each reason that single instance is off; the program runs
// on without it.
void ReportOff(const std::string& why) {
  static std::mutex mutex;
  static std::string* said = new std::string;
  std::lock_guard<std::mutex> lock(mutex);
  if (*said == why) return;
  *said = why;
  std::fprintf(stderr, "tipsograph: single instance is off: %s\n", why.c_str());
}

std::string TemporaryFolder() {
  const char* tmp = std::getenv("TMPDIR");
  if (tmp != nullptr && tmp[0] == '/') return tmp;
  return P_tmpdir;
}

// The folder of the entries; "" (and a line on stderr) when there is none.
std::string Folder() {
  std::string runtimeWhy;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') {
    std::string path = std::string(runtime) + "/tipsograph";
    runtimeWhy = UnfitFolder(path);
    if (runtimeWhy.empty()) return path;
  }
  std::string path = TemporaryFolder() + "/tipsograph-" + std::to_string(geteuid());
  std::string why = UnfitFolder(path);
  if (why.empty()) return path;
  ReportOff(runtimeWhy.empty() ? why : runtimeWhy + "; " + why);
  return "";
}

// The socket address of an entry. A path too long for sun_path is reached
// through a descriptor of its folder, /proc/self/fd/N/name, held as long as
// the address lives.
class Address {
 public:
  explicit Address(const std::string& path) {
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
    int n = std::snprintf(address_.sun_path, sizeof address_.sun_path, "/proc/self/fd/%d%s",
                          folder_, path.c_str() + slash);
    ok_ = n > 0 && size_t(n) < sizeof address_.sun_path;
  }
  ~Address() {
    if (folder_ >= 0) close(folder_);
  }
  Address(const Address&) = delete;
  Address& operator=(const Address&) = delete;

  bool Ok() const { return ok_; }
  const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&address_); }
  socklen_t Size() const { return sizeof address_; }

 private:
  sockaddr_un address_{};
  int folder_ = -1;
  bool ok_ = false;
};

int MillisecondsLeft(Clock::time_point deadline) {
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return int(std::clamp<long long>(left, 0, 60000));
}

// Waits until fd is ready for `events` or the deadline passes.
bool Ready(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    int n = poll(&p, 1, MillisecondsLeft(deadline));
    if (n > 0) return true;
    if (n == 0 || errno != EINTR) return false;
  }
}

// Reads exactly size bytes from a non-blocking socket before the deadline.
bool ReadAll(int fd, void* data, size_t size, Clock::time_point deadline) {
  auto* bytes = static_cast<char*>(data);
  while (size > 0) {
    ssize_t n = recv(fd, bytes, size, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      if (!Ready(fd, POLLIN, deadline)) return false;
      continue;
    }
    if (n <= 0) return false;
    bytes += n;
    size -= size_t(n);
  }
  return true;
}

bool WriteAll(int fd, const void* data, size_t size, Clock::time_point deadline) {
  auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = send(fd, bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      if (!Ready(fd, POLLOUT, deadline)) return false;
      continue;
    }
    if (n <= 0) return false;
    bytes += n;
    size -= size_t(n);
  }
  return true;
}

void PutName(std::string* wire, LPCWSTR name) {
  uint32_t length = kNoName;
  if (name != nullptr) {
    length = 0;
    while (name[length] != 0 && length < kMaxNameUnits) ++length;
  }
  wire->append(reinterpret_cast<const char*>(&length), sizeof length);
  if (name != nullptr) wire->append(reinterpret_cast<const char*>(name), length * sizeof(WCHAR));
}

struct Request {
  char op = 0;
  bool anyClass = true;
  bool anyTitle = true;
  std::u16string className;
  std::u16string title;
};

enum class Parsed { Incomplete, Complete, Malformed };

// One name of the request at *at in wire.
Parsed ParseName(const std::string& wire, size_t* at, bool* any, std::u16string* name) {
  uint32_t length = 0;
  if (wire.size() - *at < sizeof length) return Parsed::Incomplete;
  std::memcpy(&length, wire.data() + *at, sizeof length);
  *at += sizeof length;
  *any = length == kNoName;
  if (*any) return Parsed::Complete;
  if (length > kMaxNameUnits) return Parsed::Malformed;
  const size_t bytes = length * sizeof(WCHAR);
  if (wire.size() - *at < bytes) return Parsed::Incomplete;
  name->resize(length);
  std::memcpy(name->data(), wire.data() + *at, bytes);
  *at += bytes;
  return Parsed::Complete;
}

// A request from the bytes received so far.
Parsed ParseRequest(const std::string& wire, Request* request) {
  if (wire.empty()) return Parsed::Incomplete;
  request->op = wire[0];
  if (request->op == kActivate) return Parsed::Complete;
  if (request->op != kQuery) return Parsed::Malformed;
  size_t at = 1;
  Parsed parsed = ParseName(wire, &at, &request->anyClass, &request->className);
  if (parsed != Parsed::Complete) return parsed;
  return ParseName(wire, &at, &request->anyTitle, &request->title);
}

// ---------------------------------------------------------------------------
// The owner's side.

struct Entry {
  HWND window;
  std::string path;
  int fd;
  pid_t pid;
  bool removed;
};

struct Published {
  std::mutex mutex;
  std::vector<Entry> entries;
  int wake[2] = {-1, -1};
  bool listening = false;
  bool stopping = false;  // the process exits: the listener ends
  platform::ServiceThread listener;
};

Published& P() {
  static Published* published = new Published;
  return *published;
}

void WakeListener() {
  char byte = 1;
  ssize_t ignored = write(P().wake[1], &byte, 1);
  (void)ignored;
}

bool Matches(HWND handle, bool anyClass, const std::u16string& className, bool anyTitle,
             const std::u16string& title) {
  kernel::Guard guard;
  auto window = window::Find(handle);
  if (!window || window->destroying || !window::IsProgramTopLevel(*window)) return false;
  if (!anyClass && !window::SameClassName(window->windowClass->name, className.c_str()))
    return false;
  return anyTitle || window->title == title;
}

bool RequestActivation(HWND handle) {
  kernel::Guard guard;
  auto window = window::Find(handle);
  if (!window || window->destroying) return false;
  auto thread = kernel::FindThread(window->thread);
  if (!thread) return false;
  // wParam 1: raise the host window too
  MSG message{handle, kernel::kInternalActivate, 1, 0, GetTickCount(), {0, 0}};
  kernel::Enqueue(*thread, message);
  return true;
}

char Answer(const Request& request, HWND window) {
  if (request.op == kQuery) {
    return Matches(window, request.anyClass, request.className, request.anyTitle, request.title)
               ? '1'
               : '0';
  }
  return RequestActivation(window) ? '1' : '0';
}

// One connection being served.
struct Exchange {
  int fd;
  HWND window;
  Clock::time_point deadline;
  std::string received;
};

// Takes what the peer has sent; true when the exchange is over (answered,
// malformed or closed by the peer).
bool Advance(Exchange& exchange) {
  for (;;) {
    char chunk[256];
    size_t room = std::min(sizeof chunk, kMaxRequest - exchange.received.size());
    ssize_t n = recv(exchange.fd, chunk, room, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return false;
    if (n <= 0) return true;
    exchange.received.append(chunk, size_t(n));
    Request request;
    Parsed parsed = ParseRequest(exchange.received, &request);
    if (parsed == Parsed::Malformed) return true;
    if (parsed == Parsed::Complete) {
      char answer = Answer(request, exchange.window);
      // one byte into a fresh socket's empty buffer: never blocks
      ssize_t sent = send(exchange.fd, &answer, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
      (void)sent;
      return true;
    }
    if (exchange.received.size() >= kMaxRequest) return true;
  }
}

void AcceptAll(int listening, HWND window, std::deque<Exchange>* exchanges) {
  for (;;) {
    int fd = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    if (!PeerTrusted(fd)) {  // another user's process gets no answer at all
      close(fd);
      continue;
    }
    if (exchanges->size() >= kMaxExchanges) {
      close(exchanges->front().fd);
      exchanges->pop_front();
    }
    exchanges->push_back({fd, window, Clock::now() + kExchangeTime, {}});
  }
}

void Listen() {
  Published& p = P();
  std::deque<Exchange> exchanges;
  for (;;) {
    std::vector<pollfd> polled{{p.wake[0], POLLIN, 0}};
    std::vector<HWND> windows{nullptr};
    {
      std::lock_guard<std::mutex> lock(p.mutex);
      if (p.stopping) {
        for (const Exchange& exchange : exchanges) close(exchange.fd);
        return;
      }
      // Entries are closed here, by the only thread that polls them.
      for (auto& e : p.entries)
        if (e.removed) close(e.fd);
      std::erase_if(p.entries, [](const Entry& e) { return e.removed; });
      for (auto& e : p.entries) {
        polled.push_back({e.fd, POLLIN, 0});
        windows.push_back(e.window);
      }
    }
    const size_t firstExchange = polled.size();
    int timeout = -1;
    for (const Exchange& exchange : exchanges) {
      polled.push_back({exchange.fd, POLLIN, 0});
      int left = MillisecondsLeft(exchange.deadline);
      timeout = timeout < 0 ? left : std::min(timeout, left);
    }
    int n = poll(polled.data(), polled.size(), timeout);
    if (n < 0 && errno != EINTR) continue;
    if (n > 0 && (polled[0].revents & POLLIN)) {
      char drain[64];
      while (read(p.wake[0], drain, sizeof drain) > 0) {
      }
    }
    // The exchanges first, while their slots still match the poll's.
    const Clock::time_point now = Clock::now();
    std::deque<Exchange> open;
    for (size_t i = 0; i < exchanges.size(); ++i) {
      Exchange& exchange = exchanges[i];
      bool over = n > 0 && polled[firstExchange + i].revents != 0 && Advance(exchange);
      if (over || exchange.deadline <= now) {
        close(exchange.fd);  // answered, refused, or its time is up
      } else {
        open.push_back(std::move(exchange));
      }
    }
    exchanges.swap(open);
    for (size_t i = 1; n > 0 && i < firstExchange; ++i) {
      if (polled[i].revents & POLLIN) AcceptAll(polled[i].fd, windows[i], &exchanges);
    }
  }
}

void RemoveAtExit() {
  UnpublishAll();
  Published& p = P();
  {
    std::lock_guard<std::mutex> lock(p.mutex);
    p.stopping = true;
  }
  WakeListener();
  p.listener.Join();
}

// ---------------------------------------------------------------------------
// The finder's side.

enum class Reach { Answered, Stale, Unavailable };

// Sends one request to the entry at path; reply holds the answer byte. The
// whole exchange, connecting included, has one deadline.
Reach Ask(const std::string& path, const std::string& request, char* reply) {
  const Clock::time_point deadline = Clock::now() + kExchangeTime;
  Address address(path);
  if (!address.Ok()) return Reach::Unavailable;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Reach::Unavailable;
  // A blocking connect waits for room in a full backlog, up to the send
  // timeout: the rest of the deadline.
  int connected = -1;
  int error = 0;
  do {
    int left = MillisecondsLeft(deadline);
    timeval limit{left / 1000, (left % 1000) * 1000};
    if (left == 0) break;
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    connected = connect(fd, address.Get(), address.Size());
    error = errno;
  } while (connected != 0 && error == EINTR);
  if (connected != 0) {
    close(fd);
    // nobody listens: the process that made it is gone
    return error == ECONNREFUSED ? Reach::Stale : Reach::Unavailable;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  Reach reach = Reach::Unavailable;
  if (PeerTrusted(fd) && WriteAll(fd, request.data(), request.size(), deadline) &&
      ReadAll(fd, reply, 1, deadline))
    reach = Reach::Answered;
  close(fd);
  return reach;
}

// An entry of ours, not a link or another user's file.
bool OurSocket(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == geteuid();
}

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

std::string QueryFor(LPCWSTR className, LPCWSTR windowName) {
  std::string request(1, kQuery);
  PutName(&request, className);
  PutName(&request, windowName);
  return request;
}

// One entry asked during a search, on a socket that never blocks.
struct Search {
  enum class State { Connecting, Sending, Reading, Done };

  explicit Search(std::string entry) : path(std::move(entry)), address(path) {}
  Search(const Search&) = delete;
  Search& operator=(const Search&) = delete;
  ~Search() {
    if (fd >= 0) close(fd);
  }

  bool Start() {
    if (!address.Ok()) return false;
    fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    Connect();
    return state != State::Done;
  }

  short Events() const {
    if (state == State::Sending) return POLLOUT;
    if (state == State::Reading) return POLLIN;
    return 0;
  }

  // Takes the next step; true once the entry has answered.
  bool Advance(short revents, const std::string& request) {
    if (state == State::Connecting) return Connect(), false;
    if (state == State::Done || revents == 0) return false;
    if (state == State::Sending) {
      ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) return false;
      if (n <= 0) return Finish(), false;
      sent += size_t(n);
      if (sent == request.size()) state = State::Reading;
      return false;
    }
    ssize_t n = recv(fd, &reply, 1, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return false;
    Finish();
    return n == 1;
  }

  std::string path;
  Address address;  // kept: a long path's address holds its folder open
  int fd = -1;
  State state = State::Connecting;
  size_t sent = 0;
  char reply = 0;

 private:
  void Connect() {
    if (connect(fd, address.Get(), address.Size()) == 0) {
      // the other end must be the same user, like the one it answers
      if (PeerTrusted(fd)) {
        state = State::Sending;
      } else {
        Finish();
      }
      return;
    }
    const int error = errno;
    if (error == EAGAIN || error == EINTR) return;  // a full backlog: tried again
    // nobody listens: the process that made it is gone
    if (error == ECONNREFUSED) unlink(path.c_str());
    Finish();
  }
  void Finish() {
    state = State::Done;
    if (fd >= 0) close(fd);
    fd = -1;
  }
};

}  // namespace

void Publish(HWND window) {
  std::string folder = Folder();
  if (folder.empty()) return;
  char name[64];
  std::snprintf(name, sizeof name, "/%ld-%lx", long(getpid()),
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(window)));
  std::string path = folder + name;
  Address address(path);
  if (!address.Ok()) {
    ReportOff("no socket address for " + path);
    return;
  }
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return;
  unlink(path.c_str());  // left by an earlier process that had our pid
  if (bind(fd, address.Get(), address.Size()) != 0 || listen(fd, SOMAXCONN) != 0) {
    const int error = errno;
    ReportOff("cannot listen at " + path + ": " + std::strerror(error));
    close(fd);
    return;
  }
  Published& p = P();
  std::lock_guard<std::mutex> lock(p.mutex);
  if (!p.listening) {
    if (pipe2(p.wake, O_CLOEXEC | O_NONBLOCK) != 0) {
      close(fd);
      unlink(path.c_str());
      return;
    }
    p.listening = true;
    p.listener.Start(Listen);
    std::atexit(RemoveAtExit);
  }
  p.entries.push_back({window, path, fd, getpid(), false});
  WakeListener();
}

void Unpublish(HWND window) {
  Published& p = P();
  std::lock_guard<std::mutex> lock(p.mutex);
  bool any = false;
  for (auto& e : p.entries) {
    if (e.window == window && !e.removed) {
      unlink(e.path.c_str());
      e.removed = true;
      any = true;
    }
  }
  if (any) WakeListener();
}

void UnpublishAll() {
  Published& p = P();
  std::lock_guard<std::mutex> lock(p.mutex);
  for (auto& e : p.entries) {
    // a forked child must not take its parent's entries away
    if (!e.removed && e.pid == getpid()) unlink(e.path.c_str());
  }
}

HWND FindRemote(LPCWSTR className, LPCWSTR windowName) {
  std::string folder = Folder();
  if (folder.empty()) return nullptr;
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir))
      if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  const std::string own = std::to_string(getpid()) + "-";
  const std::string request = QueryFor(className, windowName);
  // Every entry is asked at once, and the whole search has one deadline: a
  // crowd of peers that never answer costs it that much in all, and hides
  // no window that does answer.
  const Clock::time_point deadline = Clock::now() + kExchangeTime;
  std::vector<std::unique_ptr<Search>> asked;
  for (const std::string& name : names) {
    if (name.compare(0, own.size(), own) == 0) continue;  // ours were searched already
    std::string path = folder + "/" + name;
    if (!OurSocket(path)) continue;
    auto search = std::make_unique<Search>(std::move(path));
    if (search->Start()) asked.push_back(std::move(search));
  }
  HWND found = nullptr;
  while (found == nullptr && !asked.empty() && Clock::now() < deadline) {
    std::vector<pollfd> polled;
    bool waitingForRoom = false;
    for (auto& s : asked) {
      waitingForRoom |= s->state == Search::State::Connecting;
      polled.push_back({s->fd, s->Events(), 0});
    }
    // A full backlog is tried again every few milliseconds.
    int timeout = MillisecondsLeft(deadline);
    if (waitingForRoom) timeout = std::min(timeout, 5);
    int n = poll(polled.data(), polled.size(), timeout);
    if (n < 0 && errno != EINTR) break;
    for (size_t i = 0; i < asked.size() && found == nullptr; ++i) {
      Search& s = *asked[i];
      if (s.Advance(polled[i].revents, request) && s.reply == '1') found = RemoteHandleFor(s.path);
    }
    std::erase_if(asked, [](const auto& s) { return s->state == Search::State::Done; });
  }
  return found;
}

bool ActivateRemote(HWND window) {
  std::string path;
  char reply = 0;
  if (RemotePath(window, &path)) {
    Reach reach = Ask(path, std::string(1, kActivate), &reply);
    if (reach == Reach::Answered && reply == '1') return true;
    if (reach == Reach::Stale && OurSocket(path)) unlink(path.c_str());
  }
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return false;
}

bool RemoteAlive(HWND window) {
  std::string path;
  char reply = 0;
  return RemotePath(window, &path) &&
         Ask(path, QueryFor(nullptr, nullptr), &reply) == Reach::Answered && reply == '1';
}

}  // namespace platform::instance
