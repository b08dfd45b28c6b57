// The process's window classes and windows, under the kernel lock: what
// window.cpp works on, and what the testing library's reset drops.
#ifndef TIPSOGRAPH_PLATFORM_SRC_WINDOW_TABLES_H
#define TIPSOGRAPH_PLATFORM_SRC_WINDOW_TABLES_H

#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "window.h"

namespace platform::window {

struct Tables {
  std::vector<std::shared_ptr<Class>> classes;
  ATOM nextAtom = 0xC000;
  // Keyed by handle value, which grows with every window: creation order.
  std::map<uintptr_t, std::shared_ptr<Window>> windows;
  uintptr_t nextSerial = 0x1000;
  HWND foreground = nullptr;
  HWND focus = nullptr;
  bool madeTopLevel = false;  // the program has made a top-level window
  bool closeKept = false;     // a close asked for before that, for the first one
};

// Made on first use and kept for the process.
Tables& TheTables();

}  // namespace platform::window

#endif
