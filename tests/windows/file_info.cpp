// file_info EXE: what Windows shows of an executable file, read through
// the calls Explorer uses, one fact a line on stdout:
//   NAME=TEXT          each version string the tests look at (US English,
//                      Unicode), empty when missing
//   icon SIZE BYTES HASH
//                      each image of the file's first icon group (the one
//                      Explorer shows): its size in pixels (256 for the
//                      directory's 0), its length and an FNV-1a hash of its
//                      bytes, so that two files' icons can be compared
// Exit status 1 if the file cannot be read or has no icon, 2 for a wrong
// command line.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// The icon group resource's layout (the .ico directory with resource ids
// in place of file offsets).
#pragma pack(push, 2)
struct GroupEntry {
  BYTE width;
  BYTE height;
  BYTE colours;
  BYTE reserved;
  WORD planes;
  WORD bitCount;
  DWORD bytes;
  WORD id;
};
struct GroupHeader {
  WORD reserved;
  WORD type;
  WORD count;
};
#pragma pack(pop)

const void* Resource(HMODULE module, HRSRC found, DWORD* size) {
  *size = found != nullptr ? SizeofResource(module, found) : 0;
  HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
  return loaded != nullptr ? LockResource(loaded) : nullptr;
}

uint32_t Fnv1a(const BYTE* bytes, DWORD size) {
  uint32_t hash = 2166136261u;
  for (DWORD i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 16777619u;
  return hash;
}

void PrintVersionStrings(const wchar_t* path) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
  std::vector<BYTE> block(size);
  const bool read = size != 0 && GetFileVersionInfoW(path, 0, size, block.data());
  for (const wchar_t* name : {L"CompanyName", L"FileDescription", L"FileVersion", L"ProductName",
                              L"ProductVersion"}) {
    wchar_t query[64];
    swprintf(query, 64, L"\\StringFileInfo\\040904B0\\%ls", name);
    wchar_t* text = nullptr;
    UINT length = 0;
    if (!read || !VerQueryValueW(block.data(), query, reinterpret_cast<void**>(&text), &length))
      text = nullptr;
    std::printf("%ls=%ls\n", name, text != nullptr ? text : L"");
  }
}

BOOL CALLBACK TakeFirst(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR first) {
  *reinterpret_cast<LPCWSTR*>(first) = name;
  return FALSE;
}

bool PrintIcons(HMODULE module) {
  LPCWSTR group = nullptr;
  EnumResourceNamesW(module, RT_GROUP_ICON, TakeFirst, reinterpret_cast<LONG_PTR>(&group));
  DWORD size = 0;
  const auto* header = static_cast<const GroupHeader*>(
      group != nullptr ? Resource(module, FindResourceW(module, group, RT_GROUP_ICON), &size)
                       : nullptr);
  if (header == nullptr || size < sizeof(GroupHeader) ||
      size < sizeof(GroupHeader) + header->count * sizeof(GroupEntry)) {
    return false;
  }
  const auto* entries = reinterpret_cast<const GroupEntry*>(header + 1);
  for (WORD i = 0; i < header->count; ++i) {
    DWORD bytes = 0;
    const auto* image = static_cast<const BYTE*>(
        Resource(module, FindResourceW(module, MAKEINTRESOURCEW(entries[i].id), RT_ICON), &bytes));
    if (image == nullptr) return false;
    std::printf("icon %d %lu %08x\n", entries[i].width == 0 ? 256 : entries[i].width, bytes,
                Fnv1a(image, bytes));
  }
  return header->count > 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::printf("usage: file_info EXE\n");
    return 2;
  }
  HMODULE module =
      LoadLibraryExW(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (module == nullptr) {
    std::printf("FAIL: cannot open %ls\n", argv[1]);
    return 1;
  }
  PrintVersionStrings(argv[1]);
  const bool icons = PrintIcons(module);
  FreeLibrary(module);
  if (!icons) std::printf("FAIL: no icon\n");
  return icons ? 0 : 1;
}
