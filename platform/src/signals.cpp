// SIGINT, SIGTERM and SIGHUP become the close command of the main window,
// so the program ends the normal way, whenever they come once the handlers
// are in place: before the window (the close waits for it), during the
// start, while a box is up or before it comes. The handler only writes the
// signal's number to a pipe; a small thread reads it and posts the message.
#include <platform/signals.h>

#include "kernel.h"
#include "registry_file.h"
#include "window.h"
#include "service_thread.h"

#include <platform/device_screen.h>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>

namespace platform::signals {
namespace {

int g_pipe[2] = {-1, -1};

// Written into the pipe as the process exits: the watcher's end.
constexpr unsigned char kStop = 0xFF;
platform::ServiceThread g_watcher;

void OnSignal(int number) {
  int saved = errno;
  unsigned char byte = static_cast<unsigned char>(number);
  // a full pipe already holds a close request
  ssize_t ignored = write(g_pipe[1], &byte, 1);
  (void)ignored;
  errno = saved;
}

using Clock = std::chrono::steady_clock;

// How long a close kept for a window that is not made yet waits for it, and
// how long an ending program has for its exit once its last save is done.
constexpr auto kWindowTime = std::chrono::seconds(5);
constexpr auto kExitTime = std::chrono::seconds(1);

int NextSignal(const Clock::time_point* deadline);

// With no window left to close, the program is already ending: the signal
// waits for the registry's final commit (it takes milliseconds, and a save
// is never cut between two values), and a program that then ends by itself
// ends with its own status (false: the watcher is told to stop as the
// process exits). A process that does not get there in time has what it
// changed committed as it stands, and then the signal does what it does to
// any process.
bool EndByDefault(int number) {
  if (registry::AwaitFinalCommit(std::chrono::seconds(5))) {
    const Clock::time_point until = Clock::now() + kExitTime;
    for (int next = NextSignal(&until); next != 0; next = NextSignal(&until)) {
      if (next < 0 || next == kStop) return false;
    }
  } else {
    registry::CommitPending();
  }
  signal(number, SIG_DFL);
  // This thread keeps the signal away; here it takes it itself.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, number);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(number);
  return true;  // not reached: the default action of these signals ends the process
}

// The next signal's number, or 0 when the deadline (if any) passed first;
// -1 when the pipe is gone.
int NextSignal(const Clock::time_point* deadline) {
  for (;;) {
    int timeout = -1;
    if (deadline != nullptr) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
      timeout = left > 0 ? static_cast<int>(left) : 0;
    }
    pollfd p{g_pipe[0], POLLIN, 0};
    int n = poll(&p, 1, timeout);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) return 0;
    unsigned char byte = 0;
    ssize_t got = read(g_pipe[0], &byte, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return -1;
    return byte;
  }
}

// Each signal closes the box that is up (and any that comes later) as its
// OK would, and is the main window's close command. Before the program has
// a window, the close is kept for the first it makes; a program that makes
// none in time (stuck in its start) ends by the signal's default action.
void Watch() {
  int kept = 0;  // the signal whose close waits for a window
  Clock::time_point keptUntil;
  for (;;) {
    int number = NextSignal(kept != 0 ? &keptUntil : nullptr);
    if (number < 0 || number == kStop) return;
    if (number == 0) {
      bool waiting;
      {
        kernel::Guard guard;
        waiting = window::CloseKept();
      }
      if (waiting && !EndByDefault(kept)) return;
      kept = 0;
      continue;
    }
    window::CloseRequest request;
    {
      kernel::Guard guard;
      request = window::RequestClose();
    }
    const bool boxClosed = CloseMessageBoxes();
    switch (request) {
      case window::CloseRequest::Posted:
        break;
      case window::CloseRequest::Kept:
        if (kept == 0) keptUntil = Clock::now() + kWindowTime;
        kept = number;
        break;
      case window::CloseRequest::NothingLeft:
        // else the program goes on from the box to its end
        if (!boxClosed && !EndByDefault(number)) return;
        break;
    }
  }
}

// As the process exits (after the registry's last commit, whose hook comes
// later): the watcher's end.
void StopWatcher() {
  const unsigned char stop = kStop;
  ssize_t ignored = write(g_pipe[1], &stop, 1);
  (void)ignored;
  g_watcher.Join();
}

}  // namespace

void Install() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (pipe2(g_pipe, O_CLOEXEC) != 0) return;
    fcntl(g_pipe[1], F_SETFL, fcntl(g_pipe[1], F_GETFL) | O_NONBLOCK);
    // ThreadSanitizer makes a thread's signal state at its first blocking
    // call, and loses a signal that comes while it makes it: the thread that
    // takes the signals (this one) has it made before any can come.
    poll(nullptr, 0, 0);
    if (!g_watcher.Start(Watch)) return;
    std::atexit(StopWatcher);
    for (int number : {SIGINT, SIGTERM, SIGHUP}) {
      struct sigaction previous {};
      sigaction(number, nullptr, &previous);
      if (previous.sa_handler == SIG_IGN) continue;  // started ignoring it (nohup): keep that
      struct sigaction action {};
      action.sa_handler = OnSignal;
      sigemptyset(&action.sa_mask);
      action.sa_flags = SA_RESTART;
      sigaction(number, &action, nullptr);
    }
  });
}

}  // namespace platform::signals
