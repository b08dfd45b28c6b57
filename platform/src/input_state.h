// What host input leaves behind for GetCursorPos and GetAsyncKeyState: the
// last stylus position and the keys held. The testing library's reset
// clears it.
#ifndef TIPSOGRAPH_PLATFORM_SRC_INPUT_STATE_H
#define TIPSOGRAPH_PLATFORM_SRC_INPUT_STATE_H

#include <windows.h>

#include <bitset>
#include <mutex>

namespace platform::kernel {

struct InputState {
  std::mutex mutex;
  POINT cursor{0, 0};
  std::bitset<256> down;  // by virtual-key code
};

// Made on first use and kept for the process.
InputState& Input();

}  // namespace platform::kernel

#endif
