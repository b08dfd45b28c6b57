// Single instance across processes. Each top-level window of the program is
// a Unix socket "<pid>-<handle>" in a folder only its user can enter
// ($XDG_RUNTIME_DIR/tipsograph, else a 0700 folder named with the uid in
// the system's temporary folder). A listener thread answers two requests:
// does this window have this class and title, and come to the front. Both
// ends check that the peer is the same user; an entry whose process is gone
// refuses connections and is removed by whoever finds it.
#include "instance.h"

#include "kernel.h"
#include "window.h"

#include <platform/shell_state.h>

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
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace platform::instance {
namespace {

constexpr uint32_t kNoName = 0xFFFFFFFFu;  // "any" on the wire
constexpr uint32_t kMaxNameUnits = 256;
constexpr int kTimeoutMs = 1000;
constexpr char kQuery = 'Q';
constexpr char kActivate = 'A';

std::atomic<int64_t> g_trustedUid{-1};

uid_t TrustedUid() {
  int64_t forged = g_trustedUid.load();
  return forged >= 0 ? static_cast<uid_t>(forged) : geteuid();
}

bool PeerTrusted(int fd) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
  return credentials.uid == TrustedUid();
}

// A folder of ours that nobody else can enter, made if missing.
bool PrivateFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

std::string Folder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') {
    std::string path = std::string(runtime) + "/tipsograph";
    if (PrivateFolder(path)) return path;
  }
  std::string path = std::string(P_tmpdir) + "/tipsograph-" + std::to_string(geteuid());
  if (PrivateFolder(path)) return path;
  return "";
}

bool AddressOf(const std::string& path, sockaddr_un* address) {
  *address = {};
  address->sun_family = AF_UNIX;
  if (path.size() >= sizeof address->sun_path) return false;
  std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
  return true;
}

void SetTimeouts(int fd) {
  timeval limit{kTimeoutMs / 1000, (kTimeoutMs % 1000) * 1000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

bool ReadAll(int fd, void* data, size_t size) {
  auto* bytes = static_cast<char*>(data);
  while (size > 0) {
    ssize_t n = recv(fd, bytes, size, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= size_t(n);
  }
  return true;
}

bool WriteAll(int fd, const void* data, size_t size) {
  auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = send(fd, bytes, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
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

// A name off the wire; false when it is malformed.
bool GetName(int fd, bool* any, std::u16string* name) {
  uint32_t length = 0;
  if (!ReadAll(fd, &length, sizeof length)) return false;
  *any = length == kNoName;
  if (*any) return true;
  if (length > kMaxNameUnits) return false;
  name->resize(length);
  return length == 0 || ReadAll(fd, name->data(), length * sizeof(WCHAR));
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

void Serve(int fd, HWND window) {
  if (!PeerTrusted(fd)) return;  // another user's process gets no answer at all
  SetTimeouts(fd);
  char op = 0;
  if (!ReadAll(fd, &op, 1)) return;
  char answer = '0';
  if (op == kQuery) {
    bool anyClass = true, anyTitle = true;
    std::u16string className, title;
    if (!GetName(fd, &anyClass, &className) || !GetName(fd, &anyTitle, &title)) return;
    if (Matches(window, anyClass, className, anyTitle, title)) answer = '1';
  } else if (op == kActivate) {
    if (RequestActivation(window)) answer = '1';
  } else {
    return;
  }
  WriteAll(fd, &answer, 1);
}

void Listen() {
  Published& p = P();
  for (;;) {
    std::vector<pollfd> polled{{p.wake[0], POLLIN, 0}};
    std::vector<HWND> windows{nullptr};
    {
      std::lock_guard<std::mutex> lock(p.mutex);
      // Entries are closed here, by the only thread that polls them.
      for (auto& e : p.entries)
        if (e.removed) close(e.fd);
      std::erase_if(p.entries, [](const Entry& e) { return e.removed; });
      for (auto& e : p.entries) {
        polled.push_back({e.fd, POLLIN, 0});
        windows.push_back(e.window);
      }
    }
    int n = poll(polled.data(), polled.size(), -1);
    if (n < 0) continue;
    if (polled[0].revents & POLLIN) {
      char drain[64];
      while (read(p.wake[0], drain, sizeof drain) > 0) {
      }
    }
    for (size_t i = 1; i < polled.size(); ++i) {
      if (!(polled[i].revents & POLLIN)) continue;
      int connection = accept4(polled[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) continue;
      Serve(connection, windows[i]);
      close(connection);
    }
  }
}

void RemoveAtExit() {
  UnpublishAll();
}

// ---------------------------------------------------------------------------
// The finder's side.

enum class Reach { Answered, Stale, Unavailable };

// Sends one request to the entry at path; reply holds the answer byte.
Reach Ask(const std::string& path, const std::string& request, char* reply) {
  sockaddr_un address;
  if (!AddressOf(path, &address)) return Reach::Unavailable;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return Reach::Unavailable;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    int error = errno;
    close(fd);
    // nobody listens: the process that made it is gone
    return error == ECONNREFUSED ? Reach::Stale : Reach::Unavailable;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  SetTimeouts(fd);
  Reach reach = Reach::Unavailable;
  if (PeerTrusted(fd) && WriteAll(fd, request.data(), request.size()) && ReadAll(fd, reply, 1))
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

}  // namespace

void Publish(HWND window) {
  std::string folder = Folder();
  if (folder.empty()) return;
  char name[64];
  std::snprintf(name, sizeof name, "/%ld-%lx", long(getpid()),
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(window)));
  std::string path = folder + name;
  sockaddr_un address;
  if (!AddressOf(path, &address)) return;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return;
  unlink(path.c_str());  // left by an earlier process that had our pid
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 8) != 0) {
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
    std::atexit(RemoveAtExit);
    std::thread(Listen).detach();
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
  for (const std::string& name : names) {
    if (name.compare(0, own.size(), own) == 0) continue;  // ours were searched already
    std::string path = folder + "/" + name;
    if (!OurSocket(path)) continue;
    char reply = 0;
    switch (Ask(path, request, &reply)) {
      case Reach::Answered:
        if (reply == '1') return RemoteHandleFor(path);
        break;
      case Reach::Stale:
        unlink(path.c_str());
        break;
      case Reach::Unavailable:
        break;
    }
  }
  return nullptr;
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

namespace platform::shell {

void SetTrustedUidForTesting(uint32_t uid) {
  instance::g_trustedUid.store(uid);
}
void ClearTrustedUidForTesting() {
  instance::g_trustedUid.store(-1);
}

}  // namespace platform::shell
