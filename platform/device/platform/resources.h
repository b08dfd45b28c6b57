// Resources linked into a module. The resource compiler turns a resource
// script into one ResourceModule; a module's HINSTANCE is the address of
// its ResourceModule, and a null HINSTANCE means the executable's.
#ifndef TIPSOGRAPH_PLATFORM_RESOURCES_H
#define TIPSOGRAPH_PLATFORM_RESOURCES_H

#include <platform/device_screen.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace platform {

struct ResourceEntry {
  // Type and name are each either a numeric id (text null) or a text
  // (upper case, as the script's compiler stores names).
  uint16_t typeId;
  const WCHAR* typeName;
  uint16_t nameId;
  const WCHAR* nameText;
  const uint8_t* data;
  uint32_t size;
};

struct ResourceModule {
  const ResourceEntry* entries;
  size_t count;
};

inline HINSTANCE InstanceOf(const ResourceModule& module) {
  return reinterpret_cast<HINSTANCE>(const_cast<ResourceModule*>(&module));
}

// The executable's own resources; the start-up code passes this module to
// WinMain and FindResourceW falls back to it for a null module.
void SetExecutableModule(const ResourceModule* module);
const ResourceModule* ExecutableModule();

// The window icon of a group-icon resource, decoded for the host
// (false when the icon cannot be decoded).
bool DecodeIcon(HICON icon, IconImage* image);

}  // namespace platform

#endif
