// Resources: lookup by id and by name in a module or the executable's, the
// errors a failed lookup leaves, and the window icon decoded from a group.
#include <gtest/gtest.h>
#include <platform/resources.h>
#include <windows.h>

#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

// Made by rcc from the fixture script rcc/good.rc, and from Tipsograph.rc.
extern const platform::ResourceModule kRccGoodFixture;
extern const platform::ResourceModule kExecutableResources;

namespace platform {
namespace {

const uint8_t kGifBytes[] = {'G', 'I', 'F', '8', '9', 'a', 1, 2, 3};
const uint8_t kOtherBytes[] = {7, 7};
const uint8_t kDataBytes[] = {42};

// Fields run type id, type name, name id, name string, data, size; an id of 0 goes with a string
// and a null string with an id. Entries 0 and 2 share id 106 and differ only in type, so a lookup
// that ignored the type would return the wrong one. The kModule table points straight at this
// array.
const ResourceEntry kEntries[] = {
    {0, u"GIF", 106, nullptr, kGifBytes, sizeof kGifBytes},
    {0, u"GIF", 0, u"BACKGROUND", kOtherBytes, sizeof kOtherBytes},
    {10, nullptr, 106, nullptr, kDataBytes, sizeof kDataBytes},
    {0, u"BITS", 5, nullptr, kDataBytes, sizeof kDataBytes},
};
const ResourceModule kModule{kEntries, std::size(kEntries)};

// Restores the executable's module after a test that changes it.
class ExecutableModuleTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = ExecutableModule(); }
  // Runs even when a failed ASSERT leaves the test body early, so a module set by one test can't
  // leak into the next.
  void TearDown() override { SetExecutableModule(saved_); }

 private:
  const ResourceModule* saved_ = nullptr;
};

TEST(FindResource, ByIdOrNameInAnyCase) {
  struct Case {
    LPCWSTR name;
    LPCWSTR type;
    int entry;  // index in kEntries, or -1
    DWORD error;
  };
  // A leading # makes a string an id: "#106" matches entry 0, while plain "106" is an ordinary
  // name that no GIF entry has. BACKGROUN and BACKGROUNDS are one letter short and one letter
  // long, so a prefix match in either direction would fail the test.
  const Case cases[] = {
      {MAKEINTRESOURCE(106), u"GIF", 0, 0},
      {MAKEINTRESOURCE(106), u"gif", 0, 0},
      {u"#106", u"Gif", 0, 0},
      {u"background", u"GIF", 1, 0},
      {u"BackGround", u"gIF", 1, 0},
      {MAKEINTRESOURCE(106), MAKEINTRESOURCE(10), 2, 0},
      {MAKEINTRESOURCE(106), u"#10", 2, 0},
      {MAKEINTRESOURCE(5), u"BITS", 3, 0},
      // A known type without that name.
      {MAKEINTRESOURCE(107), u"GIF", -1, ERROR_RESOURCE_NAME_NOT_FOUND},
      {u"BACKGROUN", u"GIF", -1, ERROR_RESOURCE_NAME_NOT_FOUND},
      {u"BACKGROUNDS", u"GIF", -1, ERROR_RESOURCE_NAME_NOT_FOUND},
      {u"106", u"GIF", -1, ERROR_RESOURCE_NAME_NOT_FOUND},
      {u"#", u"GIF", -1, ERROR_RESOURCE_NAME_NOT_FOUND},
      {MAKEINTRESOURCE(5), MAKEINTRESOURCE(10), -1, ERROR_RESOURCE_NAME_NOT_FOUND},
      // No such type: named and numeric types are distinct.
      {MAKEINTRESOURCE(106), u"PNG", -1, ERROR_RESOURCE_TYPE_NOT_FOUND},
      {MAKEINTRESOURCE(106), u"GI", -1, ERROR_RESOURCE_TYPE_NOT_FOUND},
      {MAKEINTRESOURCE(101), RT_GROUP_ICON, -1, ERROR_RESOURCE_TYPE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    // Clears what the previous case left, so a stale code can't pass for the error expected here.
    SetLastError(0);
    HRSRC found = FindResourceW(InstanceOf(kModule), c.name, c.type);
    if (c.entry < 0) {
      EXPECT_EQ(found, nullptr);
      EXPECT_EQ(GetLastError(), c.error);
      // There is no handle to load, and an entry of -1 must not reach the index into kEntries
      // below.
      continue;
    }
    ASSERT_NE(found, nullptr);
    const ResourceEntry& entry = kEntries[c.entry];
    EXPECT_EQ(SizeofResource(InstanceOf(kModule), found), entry.size);
    HGLOBAL loaded = LoadResource(InstanceOf(kModule), found);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(std::memcmp(LockResource(loaded), entry.data, entry.size), 0);
  }
}

TEST(FindResource, HandlesOfAnotherModuleAreRefused) {
  // Has the same type and id as entry 0 of kModule, so the handle can be refused only by noticing
  // which table it belongs to, not by comparing keys.
  const ResourceEntry other[] = {{0, u"GIF", 106, nullptr, kOtherBytes, sizeof kOtherBytes}};
  const ResourceModule otherModule{other, 1};
  HRSRC foreign = FindResourceW(InstanceOf(otherModule), MAKEINTRESOURCE(106), u"GIF");
  ASSERT_NE(foreign, nullptr);
  EXPECT_EQ(LoadResource(InstanceOf(kModule), foreign), nullptr);
  // Must be read before the next resource call, which may set an error of its own.
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_EQ(SizeofResource(InstanceOf(kModule), foreign), 0u);
  EXPECT_EQ(LoadResource(InstanceOf(kModule), nullptr), nullptr);
}

TEST_F(ExecutableModuleTest, NullModuleIsTheExecutables) {
  SetExecutableModule(&kModule);
  EXPECT_EQ(ExecutableModule(), &kModule);
  HRSRC found = FindResourceW(nullptr, u"BACKGROUND", u"GIF");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(SizeofResource(nullptr, found), sizeof kOtherBytes);
  // Compares pointers, not contents: locking gives the address of the table's own bytes, so no
  // copy is made and nothing has to be freed.
  EXPECT_EQ(LockResource(LoadResource(nullptr, found)), kOtherBytes);

  // With no executable module set, a null instance has no table to search. That gives a third
  // error, distinct from an unknown type or an unknown name.
  SetExecutableModule(nullptr);
  SetLastError(0);
  EXPECT_EQ(FindResourceW(nullptr, u"BACKGROUND", u"GIF"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_DATA_NOT_FOUND));
  EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCE(101)), nullptr);
}

// ---------------------------------------------------------------------------
// Icons, built byte by byte.

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  // Low byte first, as icon files store numbers: 0x0120 becomes 0x20, 0x01. Bits above the
  // sixteenth are dropped.
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  // The low half goes first, so 0x12345678 is written as 78 56 34 12.
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

struct Rgba {
  uint8_t r, g, b, a;
};
using Painter = std::function<Rgba(int side, int x, int y)>;

// Top-left pixel red, the rest of the top row green, everything else blue
// with an alpha of 0x80: enough to see the row order and the channel order.
Rgba Marked(int, int x, int y) {
  if (y == 0) return x == 0 ? Rgba{255, 0, 0, 255} : Rgba{0, 255, 0, 255};
  return Rgba{0, 0, 255, 0x80};
}

// An .ico file with one square 32-bit entry per side, in the given order.
std::vector<uint8_t> IconFile(const std::vector<int>& sides, const Painter& paint = Marked,
                              bool maskTransparentLeftHalf = false) {
  std::vector<uint8_t> out;
  Put16(out, 0);                       // reserved
  Put16(out, 1);                       // type: icon
  Put16(out, uint32_t(sides.size()));  // count
  // The images are built before the directory is written, because each directory entry needs the
  // byte size of its image and the offset that follows from the sizes before it.
  std::vector<std::vector<uint8_t>> images;
  for (int side : sides) {
    std::vector<uint8_t> dib;
    Put32(dib, 40);                             // biSize
    Put32(dib, uint32_t(side));                 // biWidth
    Put32(dib, uint32_t(side * 2));             // biHeight: colour and mask
    Put16(dib, 1);                              // biPlanes
    Put16(dib, 32);                             // biBitCount
    for (int i = 0; i < 6; ++i) Put32(dib, 0);  // compression, sizes, colours
    for (int y = side - 1; y >= 0; --y) {       // bottom up
      for (int x = 0; x < side; ++x) {
        Rgba p = paint(side, x, y);
        // The file keeps pixels as blue, green, red, alpha, the reverse colour order of Rgba. The
        // decoder has to swap them back.
        dib.insert(dib.end(), {p.b, p.g, p.r, p.a});
      }
    }
    // Bytes in a mask row: one bit a pixel, rounded up to a multiple of four bytes. Side 16 gives
    // 47 / 32 * 4 = 4, and side 48 gives 79 / 32 * 4 = 8.
    const int stride = (side + 31) / 32 * 4;
    for (int y = side - 1; y >= 0; --y) {
      std::vector<uint8_t> row(size_t(stride), 0);
      for (int x = 0; maskTransparentLeftHalf && x < side / 2; ++x) {
        // The leftmost pixel is the highest bit, and a set bit means transparent. For x = 10 this
        // sets 0x20 in byte 1; at side 32 the loop fills bytes 0 and 1 and leaves 2 and 3 clear.
        row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
      }
      dib.insert(dib.end(), row.begin(), row.end());
    }
    images.push_back(std::move(dib));
  }
  // Images start after the 6-byte header and the 16-byte entries. For sides 16 and 32 the first
  // begins at 38; it takes 40 + 1024 + 64 = 1128 bytes, so the second begins at 1166.
  uint32_t offset = uint32_t(6 + 16 * sides.size());
  for (size_t i = 0; i < sides.size(); ++i) {
    out.push_back(uint8_t(sides[i]));  // width (0: 256)
    out.push_back(uint8_t(sides[i]));  // height
    out.push_back(0);                  // colour count
    out.push_back(0);                  // reserved
    Put16(out, 1);                     // planes
    Put16(out, 32);                    // bit count
    Put32(out, uint32_t(images[i].size()));
    Put32(out, offset);
    offset += uint32_t(images[i].size());
  }
  for (const auto& image : images) out.insert(out.end(), image.begin(), image.end());
  return out;
}

// Decoded icons are cached for the process, so their bytes and entries must
// stay where they are: every icon a test loads lives here until the end.
struct IconModule {
  // The members point at each other: entry at the data of bytes, module at entry. A copied or
  // moved IconModule would still point into the old one, so it is filled in place and left there.
  std::vector<uint8_t> bytes;
  ResourceEntry entry;
  ResourceModule module;
};
std::deque<IconModule>& Arena() {
  // A deque keeps references to its elements valid when it grows at the end, which a vector would
  // not. It is never deleted, so the icons outlive static destruction too.
  static auto* arena = new std::deque<IconModule>;
  return *arena;
}
HINSTANCE ModuleWithIcon(std::vector<uint8_t> bytes) {
  IconModule& m = Arena().emplace_back();
  // The bytes must be in place before the next line takes their address and size.
  m.bytes = std::move(bytes);
  m.entry = {14, nullptr, 101, nullptr, m.bytes.data(), uint32_t(m.bytes.size())};
  m.module = {&m.entry, 1};
  return InstanceOf(m.module);
}

TEST(LoadIcon, DecodesTheLargestEntryTopDownAsRgba) {
  // The largest image sits in the middle, so a decoder that took the first or the last entry would
  // fail the size checks.
  HINSTANCE module = ModuleWithIcon(IconFile({16, 48, 32}));
  HICON icon = LoadIconW(module, MAKEINTRESOURCE(101));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(LoadIconW(module, MAKEINTRESOURCE(101)), icon);  // one per resource

  IconImage image;
  ASSERT_TRUE(DecodeIcon(icon, &image));
  ASSERT_EQ(image.width, 48);
  ASSERT_EQ(image.height, 48);
  auto pixel = [&](int x, int y) {
    // Rows are 48 pixels of four bytes with no padding: pixel (5, 47) starts at (47 * 48 + 5) * 4
    // = 9044.
    const uint8_t* p = image.rgba + (size_t(y) * 48 + size_t(x)) * 4;
    return std::vector<int>{p[0], p[1], p[2], p[3]};
  };
  EXPECT_EQ(pixel(0, 0), (std::vector<int>{255, 0, 0, 255}));
  EXPECT_EQ(pixel(47, 0), (std::vector<int>{0, 255, 0, 255}));
  EXPECT_EQ(pixel(5, 47), (std::vector<int>{0, 0, 255, 0x80}));
}

TEST(LoadIcon, ImageWithoutAlphaTakesTheMask) {
  // Alpha is 0 in every pixel, which read literally would make the whole icon invisible. The
  // decoder then derives alpha from the mask: 0 where its bit is set, 255 elsewhere.
  Painter opaqueless = [](int, int, int) { return Rgba{10, 20, 30, 0}; };
  HICON icon = LoadIconW(ModuleWithIcon(IconFile({32}, opaqueless, true)), MAKEINTRESOURCE(101));
  IconImage image;
  ASSERT_TRUE(DecodeIcon(icon, &image));
  EXPECT_EQ(image.rgba[3], 0);                       // (0, 0): masked out
  EXPECT_EQ(image.rgba[(15 * 32 + 15) * 4 + 3], 0);  // last masked column
  EXPECT_EQ(image.rgba[(15 * 32 + 16) * 4 + 3], 255);
  EXPECT_EQ(image.rgba[(15 * 32 + 16) * 4 + 0], 10);
}

TEST(LoadIcon, MissingIconsAndForeignHandles) {
  EXPECT_EQ(LoadIconW(InstanceOf(kModule), MAKEINTRESOURCE(101)), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_TYPE_NOT_FOUND));
  HINSTANCE module = ModuleWithIcon(IconFile({16}));
  EXPECT_EQ(LoadIconW(module, MAKEINTRESOURCE(102)), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));

  IconImage image;
  EXPECT_FALSE(DecodeIcon(nullptr, &image));
  // A non-null address that never came from LoadIconW; it has to be refused as an unknown handle,
  // not read as an icon.
  int notAnIcon = 0;
  EXPECT_FALSE(DecodeIcon(reinterpret_cast<HICON>(&notAnIcon), &image));
  EXPECT_EQ(image.rgba, nullptr);
}

TEST(LoadIcon, MalformedFilesAreRejected) {
  const std::vector<uint8_t> good = IconFile({16, 32});
  const size_t entry1 = 6 + 16;  // the 32x32 entry, the largest
  // The low two bytes of the image offset are enough for so small a file: 0x8E and 0x04 give 1166.
  const size_t dib1 = good[entry1 + 12] | (good[entry1 + 13] << 8);
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> spoil;
  };
  // The edits to an entry or an image hit the 32x32 one, since that is the one chosen for
  // decoding. The 16x16 image stays intact there, so these cases also show that a bad largest
  // image is not replaced by a smaller good one.
  const Case cases[] = {
      {"empty", [](auto& f) { f.clear(); }},
      {"reserved word set", [](auto& f) { f[0] = 1; }},
      {"a cursor file", [](auto& f) { f[2] = 2; }},
      {"no entries", [](auto& f) { f[4] = 0; }},
      {"more entries than the file holds", [](auto& f) { f[4] = 200; }},
      {"image past the end", [&](auto& f) { f[entry1 + 13] = 0xFF; }},
      {"image size past the end", [&](auto& f) { f[entry1 + 10] = 0xFF; }},
      {"image too small for a header", [&](auto& f) { f[entry1 + 8] = 8, f[entry1 + 9] = 0; }},
      {"header size beyond the image", [&](auto& f) { f[dib1 + 1] = 0x40; }},
      {"height not doubled", [&](auto& f) { f[dib1 + 8] = 32; }},
      {"width not the directory's", [&](auto& f) { f[dib1 + 4] = 31; }},
      {"24 bits a pixel", [&](auto& f) { f[dib1 + 14] = 24; }},
      {"compressed", [&](auto& f) { f[dib1 + 16] = 3; }},
      {"PNG image", [&](auto& f) { std::memcpy(&f[dib1], "\x89PNG\r\n\x1a\n", 8); }},
      {"mask cut off", [](auto& f) { f.resize(f.size() - 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> file = good;
    c.spoil(file);
    SetLastError(0);
    EXPECT_EQ(LoadIconW(ModuleWithIcon(std::move(file)), MAKEINTRESOURCE(101)), nullptr);
  }
}

// Every cut of a file whose largest image comes last is rejected without a
// read past the end (the sanitizer builds watch the reads).
TEST(LoadIcon, EveryTruncationIsRejected) {
  const std::vector<uint8_t> good = IconFile({16, 32});
  // Steps by one byte through the header, the directory and the first image's header, then by 97
  // through the pixels. The full size is left out because that file is valid.
  for (size_t size = 0; size < good.size(); size += (size < 128 ? 1 : 97)) {
    SCOPED_TRACE(size);
    auto* cut = new uint8_t[size == 0 ? 1 : size];  // exactly size bytes for ASan
    std::memcpy(cut, good.data(), size);
    const ResourceEntry entry{14, nullptr, 101, nullptr, cut, uint32_t(size)};
    const ResourceModule module{&entry, 1};
    EXPECT_EQ(LoadIconW(InstanceOf(module), MAKEINTRESOURCE(101)), nullptr);
    // A failed load yields no icon that would need these bytes later, so they can go at once and
    // the Arena isn't used.
    delete[] cut;
  }
}

// ---------------------------------------------------------------------------
// Tables made by the resource compiler.

std::string Fixture(const std::string& name) {
  // Binary mode keeps line endings as they are. A file that can't be opened reads as an empty
  // string, so callers must tell that from a file that is really empty.
  std::ifstream in(std::string(TIPSOGRAPH_RCC_FIXTURES) + "/" + name, std::ios::binary);
  std::string bytes;
  char c;
  while (in.get(c)) bytes += c;
  return bytes;
}

std::string ResourceText(const ResourceModule& module, LPCWSTR name, LPCWSTR type) {
  HINSTANCE instance = InstanceOf(module);
  HRSRC found = FindResourceW(instance, name, type);
  if (found == nullptr) return "<missing>";
  HGLOBAL loaded = LoadResource(instance, found);
  if (loaded == nullptr) return "<not loaded>";
  // The length is passed explicitly because the data may hold zero bytes and has no terminator. An
  // empty resource gives "", distinct from both failure texts above.
  return std::string(static_cast<const char*>(LockResource(loaded)),
                     SizeofResource(instance, found));
}

TEST(CompiledResources, EveryFormOfTheScriptIsStored) {
  ASSERT_EQ(kRccGoodFixture.count, 5u);
  struct Case {
    LPCWSTR name;
    LPCWSTR type;
    std::string file;  // in the fixture folder
  };
  const Case cases[] = {
      {MAKEINTRESOURCE(1), RT_GROUP_ICON, "tiny.ico"},
      {MAKEINTRESOURCE(2), u"GIF", "a.bin"},
      {u"logo", u"GIF", "empty.bin"},
      {MAKEINTRESOURCE(7), MAKEINTRESOURCE(300), "with space.txt"},
      {u"DATA", MAKEINTRESOURCE(10), "include/extra.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string expected = Fixture(c.file);
    // Guards against a fixture that failed to open; only empty.bin may be empty.
    ASSERT_TRUE(!expected.empty() || c.file == "empty.bin");
    EXPECT_EQ(ResourceText(kRccGoodFixture, c.name, c.type), expected);
  }
  // Names are stored upper case, types as written in the script upper-cased.
  EXPECT_EQ(ResourceText(kRccGoodFixture, u"Logo", u"gIf"), "");

  HICON icon = LoadIconW(InstanceOf(kRccGoodFixture), MAKEINTRESOURCE(1));
  IconImage image;
  ASSERT_TRUE(DecodeIcon(icon, &image));
  ASSERT_EQ(image.width, 1);
  EXPECT_EQ(std::vector<int>(image.rgba, image.rgba + 4), (std::vector<int>{255, 140, 0, 255}));
}

// The artwork the program is built with has the agreed kinds and sizes.
TEST(CompiledResources, TheExecutablesArtwork) {
  HICON icon = LoadIconW(InstanceOf(kExecutableResources), MAKEINTRESOURCE(101));
  IconImage image;
  ASSERT_TRUE(DecodeIcon(icon, &image));
  EXPECT_EQ(image.width, 48);
  EXPECT_EQ(image.height, 48);

  struct Gif {
    int id, width, height;
  };
  for (Gif gif : {Gif{106, 240, 320}, Gif{120, 100, 43}, Gif{123, 1215, 15}}) {
    SCOPED_TRACE(gif.id);
    std::string bytes = ResourceText(kExecutableResources, MAKEINTRESOURCE(gif.id), u"GIF");
    // The height below is read from bytes 8 and 9, so ten are needed. This also stops on the nine
    // characters of "<missing>".
    ASSERT_GE(bytes.size(), 10u);
    EXPECT_EQ(bytes.substr(0, 3), "GIF");
    // Low byte first. The casts matter where char is signed: 1215 is stored as 0xBF, 0x04, and
    // 0xBF would otherwise turn negative and spoil the result.
    auto word = [&](size_t at) { return uint8_t(bytes[at]) | (uint8_t(bytes[at + 1]) << 8); };
    EXPECT_EQ(word(6), gif.width);
    EXPECT_EQ(word(8), gif.height);
  }
}

}  // namespace
}  // namespace platform
