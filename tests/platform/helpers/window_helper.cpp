// A second device program for the tests of single instance and signals.
//   window_helper window <class> <title> [minimize]
//     shows a window and pumps messages until it is destroyed; prints
//     "ready", "activate <state>" for each WM_ACTIVATE, "close" for the
//     close command and "exit" at the end.
//   window_helper find <class> <title>
//     prints "found" and "activated <result>" after bringing the window to
//     the front, or "none".
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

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

int ShowAndPump(const std::u16string& className, const std::u16string& title, bool minimize) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = Procedure;
  wc.lpszClassName = className.c_str();
  if (RegisterClassW(&wc) == 0) return 2;
  HWND window = CreateWindowExW(WS_EX_TOPMOST, className.c_str(), title.c_str(), WS_VISIBLE,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr,
                                nullptr, nullptr, nullptr);
  if (window == nullptr) return 3;
  if (minimize) ShowWindow(window, SW_MINIMIZE);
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
  if (argc >= 4 && std::strcmp(argv[1], "window") == 0)
    return ShowAndPump(Wide(argv[2]), Wide(argv[3]),
                       argc >= 5 && std::strcmp(argv[4], "minimize") == 0);
  if (argc >= 4 && std::strcmp(argv[1], "find") == 0) return Find(Wide(argv[2]), Wide(argv[3]));
  std::fprintf(stderr, "usage: window_helper window|find <class> <title> [minimize]\n");
  return 1;
}
