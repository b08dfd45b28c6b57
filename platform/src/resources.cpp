// Resources linked into a module: the lookup by type and name, and the
// window icon decoded from an icon group.
//
// An icon group here holds a whole .ico file: an ICONDIR, its ICONDIRENTRY
// records, and for each entry a 32-bit DIB (BITMAPINFOHEADER with the height
// doubled, BGRA rows bottom up, then the 1-bit AND mask). The largest entry
// is the window icon.
#include <platform/resources.h>
#include <windows.h>

#include <compare>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace platform {
namespace {

const ResourceModule* executableModule = nullptr;
std::mutex moduleMutex;

const ResourceModule* ModuleOf(HMODULE module) {
  if (module != nullptr) return reinterpret_cast<const ResourceModule*>(module);
  std::lock_guard lock(moduleMutex);
  return executableModule;
}

WCHAR Upper(WCHAR c) {
  return c >= u'a' && c <= u'z' ? WCHAR(c - u'a' + u'A') : c;
}

// "#123" names the id 123, as a string form of MAKEINTRESOURCE.
bool ParseIdText(LPCWSTR text, uint16_t* id) {
  if (text[0] != u'#' || text[1] == 0) return false;
  uint32_t value = 0;
  for (const WCHAR* p = text + 1; *p != 0; ++p) {
    if (*p < u'0' || *p > u'9') return false;
    value = value * 10 + uint32_t(*p - u'0');
    if (value > 0xFFFF) return false;
  }
  *id = uint16_t(value);
  return true;
}

// Whether an entry's type or name (id, or text) is what the caller asked for.
bool Matches(uint16_t entryId, const WCHAR* entryText, LPCWSTR wanted) {
  uint16_t id = 0;
  if (IS_INTRESOURCE(wanted)) {
    id = LOWORD(reinterpret_cast<ULONG_PTR>(wanted));
  } else if (!ParseIdText(wanted, &id)) {
    if (entryText == nullptr) return false;
    size_t i = 0;
    for (; wanted[i] != 0 && entryText[i] != 0; ++i) {
      if (Upper(wanted[i]) != Upper(entryText[i])) return false;
    }
    return wanted[i] == entryText[i];
  }
  return entryText == nullptr && entryId == id;
}

// The entry a handle names, when it is one of the module's.
const ResourceEntry* EntryOf(HMODULE module, HRSRC resource) {
  const ResourceModule* table = ModuleOf(module);
  if (table == nullptr || resource == nullptr) return nullptr;
  for (size_t i = 0; i < table->count; ++i) {
    if (reinterpret_cast<const void*>(&table->entries[i]) ==
        reinterpret_cast<const void*>(resource)) {
      return &table->entries[i];
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Icons.

struct Icon {
  int32_t width;
  int32_t height;
  std::vector<uint8_t> rgba;
};

uint16_t Word(const uint8_t* p) {
  return uint16_t(p[0] | (p[1] << 8));
}
uint32_t Dword(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

constexpr size_t kDirSize = 6;
constexpr size_t kDirEntrySize = 16;
constexpr size_t kInfoHeaderSize = 40;
constexpr uint32_t kMaxSide = 256;

// Null when the data is not an icon file of the kind described above.
std::unique_ptr<Icon> DecodeIconFile(const uint8_t* data, size_t size) {
  if (data == nullptr || size < kDirSize) return nullptr;
  if (Word(data) != 0 || Word(data + 2) != 1) return nullptr;  // reserved, type 1: icon
  const size_t count = Word(data + 4);
  if (count == 0 || count > (size - kDirSize) / kDirEntrySize) return nullptr;

  // The largest entry; a side of 0 in the directory means 256.
  const uint8_t* best = nullptr;
  uint32_t bestArea = 0;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* entry = data + kDirSize + i * kDirEntrySize;
    uint32_t w = entry[0] ? entry[0] : 256;
    uint32_t h = entry[1] ? entry[1] : 256;
    if (w * h > bestArea) {
      bestArea = w * h;
      best = entry;
    }
  }
  const uint32_t width = best[0] ? best[0] : 256;
  const uint32_t height = best[1] ? best[1] : 256;
  const uint32_t bytes = Dword(best + 8);
  const uint32_t offset = Dword(best + 12);
  if (offset > size || bytes > size - offset || bytes < kInfoHeaderSize) return nullptr;

  const uint8_t* dib = data + offset;
  const uint32_t headerSize = Dword(dib);
  const int32_t dibWidth = int32_t(Dword(dib + 4));
  const int32_t dibHeight = int32_t(Dword(dib + 8));
  if (headerSize < kInfoHeaderSize || headerSize > bytes) return nullptr;
  if (dibWidth != int32_t(width) || dibHeight != int32_t(height * 2)) return nullptr;
  if (Word(dib + 12) != 1 || Word(dib + 14) != 32 || Dword(dib + 16) != 0) return nullptr;
  if (width > kMaxSide || height > kMaxSide) return nullptr;

  const size_t colourBytes = size_t(width) * height * 4;
  const size_t maskStride = (size_t(width) + 31) / 32 * 4;
  const size_t maskBytes = maskStride * height;
  if (bytes - headerSize < colourBytes + maskBytes) return nullptr;
  const uint8_t* colour = dib + headerSize;
  const uint8_t* mask = colour + colourBytes;

  auto icon = std::make_unique<Icon>();
  icon->width = int32_t(width);
  icon->height = int32_t(height);
  icon->rgba.resize(colourBytes);
  bool anyAlpha = false;
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* in = colour + size_t(height - 1 - y) * width * 4;  // bottom up
    uint8_t* out = &icon->rgba[size_t(y) * width * 4];
    for (uint32_t x = 0; x < width; ++x) {
      out[x * 4 + 0] = in[x * 4 + 2];
      out[x * 4 + 1] = in[x * 4 + 1];
      out[x * 4 + 2] = in[x * 4 + 0];
      out[x * 4 + 3] = in[x * 4 + 3];
      anyAlpha = anyAlpha || in[x * 4 + 3] != 0;
    }
  }
  // An image with no alpha at all takes its transparency from the mask.
  if (!anyAlpha) {
    for (uint32_t y = 0; y < height; ++y) {
      const uint8_t* row = mask + size_t(height - 1 - y) * maskStride;
      for (uint32_t x = 0; x < width; ++x) {
        bool transparent = (row[x / 8] >> (7 - x % 8)) & 1;
        icon->rgba[(size_t(y) * width + x) * 4 + 3] = transparent ? 0 : 255;
      }
    }
  }
  return icon;
}

// Icons live as long as the process, one per resource.
struct IconKey {
  const ResourceEntry* entry;
  const uint8_t* data;
  uint32_t size;
  auto operator<=>(const IconKey&) const = default;
};
std::mutex iconMutex;
std::map<IconKey, std::unique_ptr<Icon>>& IconCache() {
  static auto* cache = new std::map<IconKey, std::unique_ptr<Icon>>;
  return *cache;
}
std::set<const Icon*>& IssuedIcons() {
  static auto* issued = new std::set<const Icon*>;
  return *issued;
}

}  // namespace

void SetExecutableModule(const ResourceModule* module) {
  std::lock_guard lock(moduleMutex);
  executableModule = module;
}

const ResourceModule* ExecutableModule() {
  std::lock_guard lock(moduleMutex);
  return executableModule;
}

bool DecodeIcon(HICON handle, IconImage* image) {
  if (handle == nullptr || image == nullptr) return false;
  const Icon* icon = reinterpret_cast<const Icon*>(handle);
  std::lock_guard lock(iconMutex);
  if (IssuedIcons().count(icon) == 0) return false;
  image->width = icon->width;
  image->height = icon->height;
  image->rgba = icon->rgba.data();
  return true;
}

}  // namespace platform

using platform::ResourceEntry;

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
  const platform::ResourceModule* table = platform::ModuleOf(module);
  if (table == nullptr || table->entries == nullptr) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  if (name == nullptr || type == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  bool typeSeen = false;
  for (size_t i = 0; i < table->count; ++i) {
    const ResourceEntry& entry = table->entries[i];
    if (!platform::Matches(entry.typeId, entry.typeName, type)) continue;
    typeSeen = true;
    if (platform::Matches(entry.nameId, entry.nameText, name)) {
      return reinterpret_cast<HRSRC>(const_cast<ResourceEntry*>(&entry));
    }
  }
  SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
  return nullptr;
}

// The data stays where it was linked: loading and locking only hand out its
// address.
HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
  const ResourceEntry* entry = platform::EntryOf(module, resource);
  if (entry == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return const_cast<uint8_t*>(entry->data);
}

DWORD SizeofResource(HMODULE module, HRSRC resource) {
  const ResourceEntry* entry = platform::EntryOf(module, resource);
  if (entry == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return entry->size;
}

LPVOID LockResource(HGLOBAL data) {
  return data;
}

HICON LoadIconW(HINSTANCE instance, LPCWSTR name) {
  HRSRC resource = FindResourceW(instance, name, RT_GROUP_ICON);
  if (resource == nullptr) return nullptr;
  const auto* entry = reinterpret_cast<const ResourceEntry*>(resource);
  std::lock_guard lock(platform::iconMutex);
  auto& cache = platform::IconCache();
  const platform::IconKey key{entry, entry->data, entry->size};
  auto found = cache.find(key);
  if (found == cache.end()) {
    std::unique_ptr<platform::Icon> icon = platform::DecodeIconFile(entry->data, entry->size);
    if (icon == nullptr) {
      SetLastError(ERROR_BAD_FORMAT);
      return nullptr;
    }
    platform::IssuedIcons().insert(icon.get());
    found = cache.emplace(key, std::move(icon)).first;
  }
  return reinterpret_cast<HICON>(found->second.get());
}
