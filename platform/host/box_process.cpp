// The processes behind a message box. SDL shows its box from a forked copy
// of the program, or from a helper program that such a copy starts. A copy
// keeps the program's signal handlers, which only write to the program's
// pipe: it would ignore SIGTERM, and it would stay on the screen after the
// program was killed. So while a box is up, every process forked gets the
// default actions of SIGINT, SIGTERM and SIGHUP back first, is killed when
// the program ends however it ends (the parent-death signal), and records
// itself, so that a signal to the program can close the box.
//
// The record is a page shared with the forked processes: a process that
// forks after the box was closed sees that and ends at once, before it can
// show anything.
//
// A close is for good: a box that comes up after the program was asked to
// end (a signal before the box, even before the window) is closed as it
// comes, so that no box waits for a click that the signal has answered.
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>

#include "host.h"

namespace platform::host {
namespace {

constexpr int kSlots = 32;

struct Shared {
  std::atomic<int> closing;
  std::atomic<int> used;
  std::atomic<pid_t> pids[kSlots];
};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free,
              "the page is shared between processes");

Shared* g_shared = nullptr;  // set before the first box, kept for the process
std::atomic<int> g_boxes{0};
bool g_closedForGood = false;  // under Lock(): CloseBoxes has been called
std::atomic<pid_t> g_program{0};

std::mutex& Lock() {
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}

// In the forked process, before anything else runs there. Only
// async-signal-safe calls.
void InForkedProcess() {
  if (g_boxes.load() == 0 || g_shared == nullptr) return;
  for (int number : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction current {};
    // one the program was started ignoring (nohup) stays ignored
    if (sigaction(number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(number, &action, nullptr);
  }
  sigset_t set;
  sigemptyset(&set);
  for (int number : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, number);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != g_program.load()) _exit(0);  // the program ended before the line above
  int slot = g_shared->used.fetch_add(1);
  // a box that could not be closed is not shown
  if (slot >= kSlots) _exit(0);
  g_shared->pids[slot].store(getpid());
  if (g_shared->closing.load() != 0) _exit(0);
}

// SIGKILL to pid if it is a child of ours, running or not yet reaped: a
// pid whose process was reaped and whose number was given again is not.
// (The C library's own wrappers for process descriptors are not in every
// version that has the calls.)
void KillChild(pid_t pid) {
  int fd = int(syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) return;
  siginfo_t info{};
  if (waitid(idtype_t(P_PIDFD), id_t(fd), &info, WEXITED | WNOHANG | WNOWAIT) == 0) {
    syscall(SYS_pidfd_send_signal, fd, SIGKILL, nullptr, 0);
  }
  close(fd);
}

}  // namespace

BoxScope::BoxScope() {
  std::lock_guard<std::mutex> lock(Lock());
  closedAlready_ = g_closedForGood;
  if (g_shared == nullptr) {
    void* page =
        mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) return;  // no record: the box works, unguarded
    g_shared = new (page) Shared{};
    pthread_atfork(nullptr, nullptr, InForkedProcess);
  }
  if (g_boxes.load() == 0) {
    g_program.store(getpid());
    g_shared->closing.store(g_closedForGood ? 1 : 0);
    g_shared->used.store(0);
    for (auto& pid : g_shared->pids) pid.store(0);
  }
  g_boxes.fetch_add(1);
  active_ = true;
}

BoxScope::~BoxScope() {
  if (!active_) return;
  std::lock_guard<std::mutex> lock(Lock());
  g_boxes.fetch_sub(1);
}

bool BoxScope::Closed() const {
  return active_ && g_shared->closing.load() != 0;
}

bool CloseBoxes() {
  std::lock_guard<std::mutex> lock(Lock());
  g_closedForGood = true;
  if (g_boxes.load() == 0) return false;
  // Before the record is read: a process that records itself later sees
  // this and ends by itself.
  g_shared->closing.store(1);
  const int used = std::min(g_shared->used.load(), kSlots);
  for (int i = 0; i < used; ++i) {
    pid_t pid = g_shared->pids[i].load();
    if (pid > 0) KillChild(pid);
  }
  return true;
}

}  // namespace platform::host

namespace platform {
bool CloseMessageBoxes() {
  return host::CloseBoxes();
}
}  // namespace platform
