// SIGINT, SIGTERM and SIGHUP become the close command of the main window,
// so the program ends the normal way. The handler only writes the signal's
// number to a pipe; a small thread reads it and posts the message.
#include <platform/signals.h>

#include "kernel.h"
#include "registry_file.h"
#include "window.h"
#include "service_thread.h"

#include <platform/device_screen.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>

namespace platform::signals {
namespace {

int g_pipe[2] = {-1, -1};

void OnSignal(int number) {
  int saved = errno;
  unsigned char byte = static_cast<unsigned char>(number);
  // a full pipe already holds a close request
  ssize_t ignored = write(g_pipe[1], &byte, 1);
  (void)ignored;
  errno = saved;
}

// With no window left to close, the program is already ending: the signal
// waits for the registry's final commit (it takes milliseconds, and a save
// is never cut between two values), then does what it does to any process.
// A process that does not get there in time has what it changed committed
// as it stands, and then ends.
void EndByDefault(int number) {
  if (!registry::AwaitFinalCommit(std::chrono::seconds(5))) registry::CommitPending();
  signal(number, SIG_DFL);
  raise(number);
}

// A message box that is up closes as its OK would, and the program goes on
// to its normal end.
bool CloseBox() {
  return CloseMessageBoxes();
}

void Watch() {
  platform::KeepProcessSignalsAway();
  for (;;) {
    unsigned char byte = 0;
    ssize_t n = read(g_pipe[0], &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    const bool boxClosed = CloseBox();
    HWND main;
    {
      kernel::Guard guard;
      main = window::MainWindow();
    }
    if (main == nullptr || !PostMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0)) {
      if (boxClosed) continue;  // the program goes on from the box to its end
      EndByDefault(byte);
    }
  }
}

}  // namespace

void Install() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (pipe2(g_pipe, O_CLOEXEC) != 0) return;
    fcntl(g_pipe[1], F_SETFL, fcntl(g_pipe[1], F_GETFL) | O_NONBLOCK);
    std::thread(Watch).detach();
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
