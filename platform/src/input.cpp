// Host input: on the thread that owns the screen's window, the stylus,
// keys and close button of the device screen become posted messages to
// that window. The stylus position and key states are kept for
// GetCursorPos and GetAsyncKeyState.
#include "input_state.h"
#include "kernel.h"
#include "window.h"

#include <platform/device_screen.h>

#include <algorithm>

namespace platform::kernel {

InputState& Input() {
  static InputState* state = new InputState;
  return *state;
}

namespace {

void SetKey(uint32_t key, bool down) {
  if (key < 256) Input().down[key] = down;
}

}  // namespace

bool IsHostThread() {
  DWORD self = Self().id;
  {
    // Only a thread with windows can own the screen's window; the others
    // never touch the screen from here.
    Guard guard;
    if (!window::OwnsWindows(self)) return false;
  }
  DeviceScreen& screen = TheDeviceScreen();
  if (!screen.IsOpen()) return false;
  HWND shown = screen.Window();
  Guard guard;
  auto window = window::Find(shown);
  return window && window->thread == self;
}

void PumpHostInput() {
  DeviceScreen& screen = TheDeviceScreen();
  HostEvent event{};
  while (screen.PollEvent(&event)) {
    HWND target = screen.Window();
    int x = std::clamp<int>(event.x, 0, kScreenWidth - 1);
    int y = std::clamp<int>(event.y, 0, kScreenHeight - 1);
    LPARAM point = MAKELPARAM(x, y);
    switch (event.kind) {
      case HostEvent::Kind::StylusDown: {
        {
          std::lock_guard<std::mutex> lock(Input().mutex);
          Input().cursor = {x, y};
          SetKey(VK_LBUTTON, true);
        }
        PostMessageW(target, WM_LBUTTONDOWN, MK_LBUTTON, point);
        break;
      }
      case HostEvent::Kind::StylusUp: {
        {
          std::lock_guard<std::mutex> lock(Input().mutex);
          Input().cursor = {x, y};
          SetKey(VK_LBUTTON, false);
        }
        PostMessageW(target, WM_LBUTTONUP, 0, point);
        break;
      }
      case HostEvent::Kind::StylusMove: {
        bool pressed;
        {
          std::lock_guard<std::mutex> lock(Input().mutex);
          Input().cursor = {x, y};
          pressed = Input().down[VK_LBUTTON];
        }
        PostMessageW(target, WM_MOUSEMOVE, pressed ? MK_LBUTTON : 0, point);
        break;
      }
      case HostEvent::Kind::KeyDown: {
        {
          std::lock_guard<std::mutex> lock(Input().mutex);
          SetKey(event.key, true);
        }
        // repeat count 1; bit 30: the key was already down
        LPARAM flags = 1 | (event.repeat ? LPARAM(0x40000000) : 0);
        PostMessageW(target, WM_KEYDOWN, event.key, flags);
        break;
      }
      case HostEvent::Kind::KeyUp: {
        {
          std::lock_guard<std::mutex> lock(Input().mutex);
          SetKey(event.key, false);
        }
        // bit 30: was down; bit 31: being released
        PostMessageW(target, WM_KEYUP, event.key, LPARAM(0xC0000001u));
        break;
      }
      case HostEvent::Kind::Close:
        PostMessageW(target, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    }
  }
}

}  // namespace platform::kernel

BOOL GetCursorPos(LPPOINT point) {
  if (point == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto& input = platform::kernel::Input();
  std::lock_guard<std::mutex> lock(input.mutex);
  *point = input.cursor;
  return TRUE;
}

short GetAsyncKeyState(int virtualKey) {
  if (virtualKey < 0 || virtualKey > 255) return 0;
  auto& input = platform::kernel::Input();
  std::lock_guard<std::mutex> lock(input.mutex);
  return input.down[size_t(virtualKey)] ? short(0x8000) : short(0);
}
