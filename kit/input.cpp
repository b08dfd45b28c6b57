// Key input: the state of every virtual key, from the platform.
#include "frame/gapikit.h"
#include "kit/kit_access.h"

#include <cstring>
#include <new>

CGapiInput::CGapiInput() {
  new (state_) kit::InputState();
}

CGapiInput::~CGapiInput() {
  KitAccess::Of(*this).~InputState();
}

HRESULT CGapiInput::OpenInput() {
  KitAccess::Of(*this).open.store(true);
  return S_OK;
}

HRESULT CGapiInput::CloseInput() {
  KitAccess::Of(*this).open.store(false);
  return S_OK;
}

// keyDown[vk] is 1 while the key with that virtual-key code is down; all
// zero (and GDERR_NOTOPEN) while input is closed.
HRESULT CGapiInput::GetKeyList(GDKEYLIST* keys) {
  if (keys == nullptr) return GDERR_INVALIDPARAMS;
  std::memset(keys->keyDown, 0, sizeof keys->keyDown);
  if (!KitAccess::Of(*this).open.load()) return GDERR_NOTOPEN;
  for (int vk = 1; vk < 256; ++vk) {
    if (GetAsyncKeyState(vk) & 0x8000) keys->keyDown[vk] = 1;
  }
  return S_OK;
}
