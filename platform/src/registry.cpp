// The registry: HKEY_CURRENT_USER kept in one text file of the user's,
// ${XDG_CONFIG_HOME:-$HOME/.config}/tipsograph/registry.reg, in the registry
// export format. An open key is a handle to a key path; its values are read
// from the file as it is now, so another process's saves become visible, and
// every change is saved at once (see registry_file.cpp).
#include <windows.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "registry_file.h"
#include "registry_text.h"

namespace {

using platform::registry::Document;
using platform::registry::Location;
using platform::registry::Store;
using platform::registry::Value;

struct Registry {
  std::mutex mutex;
  std::map<uintptr_t, std::u16string> keys;  // open handles and their key paths
  uintptr_t next = 0x1000;
  Store store;
};

Registry& TheRegistry() {
  static Registry* registry = new Registry;  // outlives every static destructor
  return *registry;
}

bool PathOf(Registry& registry, HKEY key, std::u16string* path) {
  if (key == HKEY_CURRENT_USER) {
    path->clear();
    return true;
  }
  auto found = registry.keys.find(reinterpret_cast<uintptr_t>(key));
  if (found == registry.keys.end()) return false;
  *path = found->second;
  return true;
}

HKEY NewHandle(Registry& registry, const std::u16string& path) {
  uintptr_t value = registry.next;
  registry.next += 8;
  // Handle values are never reused, and never meet the predefined keys.
  if (registry.next >= 0x80000000u && registry.next < 0x80000100u) registry.next = 0x80000100u;
  registry.keys[value] = path;
  return reinterpret_cast<HKEY>(value);
}

// The length of a caller's string, looking no further than max + 1 units.
size_t BoundedLength(LPCWSTR text, size_t max) {
  size_t n = 0;
  while (n <= max && text[n] != 0) ++n;
  return n;
}

// base\subKey, each name checked; the empty sub key is the key itself.
LONG Join(const std::u16string& base, LPCWSTR subKey, std::u16string* path) {
  using platform::registry::kMaxKeyPathUnits;
  *path = base;
  if (subKey == nullptr || subKey[0] == 0) return ERROR_SUCCESS;
  size_t length = BoundedLength(subKey, kMaxKeyPathUnits);
  if (length > kMaxKeyPathUnits) return ERROR_INVALID_PARAMETER;
  std::u16string_view sub(subKey, length);
  for (size_t from = 0;;) {
    size_t slash = sub.find(u'\\', from);
    if (!platform::registry::IsValidKeyName(sub.substr(from, slash - from))) {
      return ERROR_INVALID_PARAMETER;
    }
    if (slash == std::u16string_view::npos) break;
    from = slash + 1;
  }
  if (!path->empty()) *path += u'\\';
  *path += sub;
  return path->size() > kMaxKeyPathUnits ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
}

LONG ValueName(LPCWSTR name, std::u16string* out) {
  using platform::registry::kMaxValueNameUnits;
  out->clear();
  if (name == nullptr) return ERROR_SUCCESS;
  size_t length = BoundedLength(name, kMaxValueNameUnits);
  if (length > kMaxValueNameUnits) return ERROR_INVALID_PARAMETER;
  out->assign(name, length);
  return ERROR_SUCCESS;
}

// The file's current state; with no home to keep it in, an empty registry.
bool Refresh(Registry& registry, Location* where) {
  if (!platform::registry::Locate(where)) {
    registry.store.Forget();
    return false;
  }
  registry.store.Refresh(*where);
  return true;
}

LONG OpenOrCreate(HKEY key, LPCWSTR subKey, PHKEY result, bool create, LPDWORD disposition) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.mutex);
  std::u16string base;
  if (!PathOf(registry, key, &base)) return ERROR_INVALID_HANDLE;
  std::u16string path;
  if (LONG error = Join(base, subKey, &path); error != ERROR_SUCCESS) return error;
  Location where;
  bool located = Refresh(registry, &where);
  bool created = false;
  if (!registry.store.document().KeyExists(path)) {
    if (!create) return ERROR_FILE_NOT_FOUND;
    if (!located) return ERROR_REGISTRY_IO_FAILED;
    LONG error = registry.store.Modify(where, [&](Document& document) {
      created = document.CreateKey(path);
      return created;
    });
    if (error != ERROR_SUCCESS) return error;
  }
  *result = NewHandle(registry, path);
  if (disposition != nullptr) {
    *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  }
  return ERROR_SUCCESS;
}

}  // namespace

// The device ignores the class, the options, the access mask and the
// security attributes; so do we.
LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES,
                     PHKEY result, LPDWORD disposition) {
  return OpenOrCreate(key, subKey, result, true, disposition);
}

LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM, PHKEY result) {
  return OpenOrCreate(key, subKey, result, false, nullptr);
}

LONG RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD size) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.mutex);
  std::u16string path;
  if (!PathOf(registry, key, &path)) return ERROR_INVALID_HANDLE;
  std::u16string name;
  if (LONG error = ValueName(valueName, &name); error != ERROR_SUCCESS) return error;
  if (!platform::registry::IsValidValueName(name)) return ERROR_INVALID_PARAMETER;
  if (size > platform::registry::kMaxValueBytes || (size > 0 && data == nullptr)) {
    return ERROR_INVALID_PARAMETER;
  }
  Value value;
  value.type = type;
  if (size > 0) value.data.assign(data, data + size);
  Location where;
  if (!platform::registry::Locate(&where)) return ERROR_REGISTRY_IO_FAILED;
  // A key that another process removed meanwhile comes back with the value.
  return registry.store.Modify(
      where, [&](Document& document) { return document.SetValue(path, name, value); });
}

LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                      LPDWORD size) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.mutex);
  std::u16string path;
  if (!PathOf(registry, key, &path)) return ERROR_INVALID_HANDLE;
  if (reserved != nullptr || (data != nullptr && size == nullptr)) return ERROR_INVALID_PARAMETER;
  std::u16string name;
  if (LONG error = ValueName(valueName, &name); error != ERROR_SUCCESS) return error;
  Location where;
  Refresh(registry, &where);
  const Value* value = registry.store.document().Find(path, name);
  if (value == nullptr) return ERROR_FILE_NOT_FOUND;
  if (type != nullptr) *type = value->type;
  DWORD needed = static_cast<DWORD>(value->data.size());
  if (data == nullptr) {
    if (size != nullptr) *size = needed;
    return ERROR_SUCCESS;
  }
  if (*size < needed) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  if (needed > 0) std::memcpy(data, value->data.data(), needed);
  *size = needed;
  return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
  if (key == HKEY_CURRENT_USER) return ERROR_SUCCESS;
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.mutex);
  return registry.keys.erase(reinterpret_cast<uintptr_t>(key)) == 1 ? ERROR_SUCCESS
                                                                    : ERROR_INVALID_HANDLE;
}
