// The owner's side of single instance. Each top-level window of the program
// is a Unix socket "<pid>-<handle>" in the entries' folder, answered by one
// listener thread: does this window have this class and title, and come to
// the front. A peer that is not the same user gets no answer at all.
//
// No peer can hold the listener: it serves every connection at once without
// blocking, each with one deadline for the whole exchange. A peer that has
// not sent its whole request by then is dropped.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "instance.h"
#include "instance_address.h"
#include "instance_folder.h"
#include "instance_lock.h"
#include "instance_wire.h"
#include "kernel.h"
#include "service_thread.h"
#include "window.h"

namespace platform::instance {
namespace {

// Connections served at once; when more come, the oldest is dropped first,
// so that a crowd of silent peers cannot keep a real one waiting.
constexpr size_t kMaxExchanges = 128;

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

bool Matches(HWND handle, const Request& request) {
  kernel::Guard guard;
  auto window = window::Find(handle);
  if (!window || window->destroying || !window::IsProgramTopLevel(*window)) return false;
  if (!request.anyClass &&
      !window::SameClassName(window->windowClass->name, request.className.c_str()))
    return false;
  return request.anyTitle || window->title == request.title;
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
  const bool yes = request.op == kQuery ? Matches(window, request) : RequestActivation(window);
  return yes ? kYes : kNo;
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

}  // namespace

void Publish(HWND window) {
  // Listening, or unable to: either way a look from then on has nothing
  // more to wait for.
  struct EndClaim {
    ~EndClaim() { EndFirstLook(); }
  } endClaim;
  std::string folder = Folder();
  if (folder.empty()) return;
  char name[64];
  std::snprintf(name, sizeof name, "/%ld-%lx", long(getpid()),
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(window)));
  std::string path = folder + name;
  SocketAddress address(path);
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

}  // namespace platform::instance
