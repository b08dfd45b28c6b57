// A second device program for the tests of single instance and signals.
//   window_helper window <class> <title> [minimize]
//     shows a window and pumps messages until it is destroyed; prints
//     "ready", "activate <state>" for each WM_ACTIVATE, "close" for the
//     close command and "exit" at the end.
//   window_helper find <class> <title>
//     prints "found" and "activated <result>" after bringing the window to
//     the front, or "none".
//   window_helper box <class> <title>
//     shows a window, then holds a box up the way the SDL host does: a
//     process forked for it prints "box process <pid> <SIGTERM default 0|1>
//     <parent-death signal>" and waits to be ended. Once it has ended, a
//     second one is forked for the same box (a fallback to another kind of
//     box), then "box closed" (or "box ended", when it ended otherwise) and
//     the window's messages are pumped as above.
#include <windows.h>

#include <platform/signals.h>

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/host/host.h"

namespace {

std::u16string Wide(const char* text) {
  std::u16string wide;
  for (; *text; ++text) wide.push_back(char16_t(static_cast<unsigned char>(*text)));
  return wide;
}

void Say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  char line[64];
  switch (message) {
    case WM_ACTIVATE:
      std::snprintf(line, sizeof line, "activate %u", unsigned(LOWORD(wParam)));
      Say(line);
      return 0;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_CLOSE) Say("close");
      break;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// Digits of a non-negative number, with async-signal-safe calls only.
void AppendNumber(char* line, size_t* at, long value) {
  char digits[24];
  int n = 0;
  do {
    digits[n++] = char('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (n > 0) line[(*at)++] = digits[--n];
}

// The forked process of a box: reports what it was given, then waits.
[[noreturn]] void BoxProcess() {
  struct sigaction term {};
  sigaction(SIGTERM, nullptr, &term);
  int death = 0;
  prctl(PR_GET_PDEATHSIG, &death);
  char line[96] = "box process ";
  size_t at = std::strlen(line);
  AppendNumber(line, &at, getpid());
  line[at++] = ' ';
  line[at++] = term.sa_handler == SIG_DFL ? '1' : '0';
  line[at++] = ' ';
  AppendNumber(line, &at, death);
  line[at++] = '\n';
  ssize_t written = write(1, line, at);
  (void)written;
  for (;;) pause();
}

// Waits for the box's process to end. It polls the process's descriptor
// before it reaps: ThreadSanitizer holds a signal back from a thread that
// sits in waitpid, and the signal would then never reach the watcher.
bool WaitFor(pid_t child) {
  int fd = int(syscall(SYS_pidfd_open, child, 0));
  if (fd >= 0) {
    pollfd ended{fd, POLLIN, 0};
    while (poll(&ended, 1, -1) < 0 && errno == EINTR) {
    }
    close(fd);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

void HoldBox() {
  platform::host::BoxScope box;
  pid_t first = fork();
  if (first == 0) BoxProcess();
  if (first < 0 || !WaitFor(first)) return;
  pid_t second = fork();
  if (second == 0) BoxProcess();
  if (second < 0 || !WaitFor(second)) return;
  Say(box.Closed() ? "box closed" : "box ended");
}

int ShowAndPump(const std::u16string& className, const std::u16string& title, bool minimize,
                bool box = false) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = Procedure;
  wc.lpszClassName = className.c_str();
  if (RegisterClassW(&wc) == 0) return 2;
  HWND window = CreateWindowExW(WS_EX_TOPMOST, className.c_str(), title.c_str(), WS_VISIBLE,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr,
                                nullptr, nullptr, nullptr);
  if (window == nullptr) return 3;
  if (minimize) ShowWindow(window, SW_MINIMIZE);
  if (box) HoldBox();
  Say("ready");
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  Say("exit");
  return 0;
}

int Find(const std::u16string& className, const std::u16string& title) {
  HWND window = FindWindowW(className.c_str(), title.c_str());
  if (window == nullptr) {
    Say("none");
    return 0;
  }
  Say("found");
  BOOL activated =
      SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(window) | 1));
  Say(activated ? "activated 1" : "activated 0");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // As the start-up code of a device program does.
  platform::signals::Install();
  if (argc >= 4 && std::strcmp(argv[1], "window") == 0)
    return ShowAndPump(Wide(argv[2]), Wide(argv[3]),
                       argc >= 5 && std::strcmp(argv[4], "minimize") == 0);
  if (argc >= 4 && std::strcmp(argv[1], "find") == 0) return Find(Wide(argv[2]), Wide(argv[3]));
  if (argc >= 4 && std::strcmp(argv[1], "box") == 0)
    return ShowAndPump(Wide(argv[2]), Wide(argv[3]), false, true);
  std::fprintf(stderr, "usage: window_helper window|find|box <class> <title> [minimize]\n");
  return 1;
}
