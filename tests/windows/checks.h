// What the Windows test programs share: checks that count their failures
// and say each, and a pump of the thread's messages while the window
// settles.
#ifndef TIPSOGRAPH_TESTS_WINDOWS_CHECKS_H
#define TIPSOGRAPH_TESTS_WINDOWS_CHECKS_H

#include <windows.h>

#include <cstdio>

namespace wintest {

inline int failures = 0;

inline void Check(bool holds, const char* what) {
  if (!holds) {
    std::printf("FAIL: %s\n", what);
    ++failures;
  }
}

// Dispatches what comes for rounds of 10 ms.
inline void Pump(int rounds) {
  MSG message;
  for (int i = 0; i < rounds; ++i) {
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    Sleep(10);
  }
}

}  // namespace wintest

#endif
