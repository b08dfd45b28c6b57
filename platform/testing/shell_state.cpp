// What the shell and the window manager hold, read for tests, and the reset
// between tests that share one process: every window and class dropped
// without messages, the calling thread's queue emptied, the input state and
// a forged trusted uid forgotten. The taskbar is made anew on its next use,
// as its window is gone.
#include <platform/shell_state.h>

#include <vector>

#include "../src/input_state.h"
#include "../src/instance.h"
#include "../src/kernel.h"
#include "../src/window.h"
#include "../src/window_tables.h"

namespace platform::shell {
namespace {

void DropWindows() {
  std::vector<HWND> published;
  {
    kernel::Guard guard;
    window::Tables& tables = window::TheTables();
    for (auto& [value, window] : tables.windows) published.push_back(window->handle);
    // The atom and handle counters go on, so that a handle kept from
    // before the reset names no later window.
    tables.windows.clear();
    tables.classes.clear();
    tables.foreground = nullptr;
    tables.focus = nullptr;
    tables.madeTopLevel = false;
    tables.closeKept = false;
  }
  for (HWND window : published) instance::Unpublish(window);
}

void ForgetInput() {
  kernel::InputState& input = kernel::Input();
  std::lock_guard<std::mutex> lock(input.mutex);
  input.cursor = {0, 0};
  input.down.reset();
}

}  // namespace

HWND Taskbar() {
  return EnsureTaskbar();
}

bool TaskbarVisible() {
  HWND taskbar = EnsureTaskbar();
  kernel::Guard guard;
  auto window = window::Find(taskbar);
  return window && window->visible;
}

WindowState StateOf(HWND handle) {
  WindowState state;
  kernel::Guard guard;
  auto window = window::Find(handle);
  if (!window) return state;
  state.exists = true;
  state.visible = window->visible;
  state.minimized = window->minimized;
  state.rect = window->rect;
  state.taskbarHidden = window->fullScreen.taskbarHidden;
  state.sipButtonHidden = window->fullScreen.sipButtonHidden;
  state.startIconHidden = window->fullScreen.startIconHidden;
  state.fullScreenCalls = window->fullScreenCalls;
  state.lastFullScreenFlags = window->lastFullScreenFlags;
  return state;
}

void ResetForTesting() {
  DropWindows();
  auto& self = kernel::Self();
  {
    kernel::Guard guard;
    self.queue.clear();
  }
  ForgetInput();
  ClearTrustedUidForTesting();
}

}  // namespace platform::shell
