// hold_file FILE: opens FILE sharing nothing, so that no other process may
// delete it (as an editor or a virus scanner may hold a file), says "held"
// on stdout and keeps it until the process is ended.
#include <windows.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::printf("usage: hold_file FILE\n");
    return 2;
  }
  HANDLE file = CreateFileW(argv[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::printf("FAIL: cannot open %ls\n", argv[1]);
    return 1;
  }
  std::printf("held\n");
  std::fflush(stdout);
  Sleep(INFINITE);
  return 0;
}
