// The registry through its file, in a temporary XDG_CONFIG_HOME.
#include <windows.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/private_folder.h"
#include "support/scoped_env.h"

namespace {

// Drives the Win32 registry calls and checks both what they return and the text they leave in
// registry.reg. Put sets a value and flushes it, Get and Query read it back as a Got, and the
// fixture's FileText and PutFile go to the file itself, so a test can travel from the calls to the
// text or from the text to the calls. What the tests share is the process environment: the fixture
// points XDG_CONFIG_HOME at a private folder, and pending changes have to be flushed before that
// setting goes. The last tests fork children that write to the same file, and one of them kills
// the writers.
const WCHAR kKey[] = u"Software\\Morvel\\Tipsograph";

// Spells the text as the registry stores a REG_SZ: UTF-16 units, low byte first, then a two-byte
// null. "1" becomes 31 00 00 00, four bytes. Units are copied one by one, so a surrogate pair
// gives four bytes before the null.
std::vector<BYTE> Sz(std::u16string_view text) {
  std::vector<BYTE> bytes;
  for (char16_t unit : text) {
    bytes.push_back(static_cast<BYTE>(unit & 0xFF));
    bytes.push_back(static_cast<BYTE>(unit >> 8));
  }
  bytes.push_back(0);
  bytes.push_back(0);
  return bytes;
}

// Widens char by char without decoding, so it is right for ASCII alone; a UTF-8 sequence would
// turn into one wrong unit per byte.
std::u16string Wide(const std::string& ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

// The outcome of a read. Equality covers the error, the type and the bytes together, so one
// EXPECT_EQ against Value or a literal checks the whole result.
struct Got {
  LONG error = ERROR_SUCCESS;
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
  bool operator==(const Got&) const = default;
};

// The Got that a successful read of these bytes must equal.
Got Value(DWORD type, std::vector<BYTE> data) {
  return {ERROR_SUCCESS, type, std::move(data)};
}

// Writes a value and commits it to the file at once. Safe in a forked
// child: no test macros.
LONG Put(const std::u16string& name, DWORD type, const std::vector<BYTE>& data,
         const WCHAR* key = kKey) {
  HKEY handle = nullptr;
  LONG error = RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, REG_OPTION_NON_VOLATILE,
                               KEY_ALL_ACCESS, nullptr, &handle, nullptr);
  if (error != ERROR_SUCCESS) return error;
  // From here on the handle is open, so a failure is kept in error and not returned at once; the
  // close below then runs on both paths.
  error =
      RegSetValueExW(handle, name.c_str(), 0, type, data.data(), static_cast<DWORD>(data.size()));
  // Flushes only what was set, and the first failure is what the caller sees. The result of the
  // close is dropped so that it cannot hide that error.
  if (error == ERROR_SUCCESS) error = RegFlushKey(handle);
  RegCloseKey(handle);
  return error;
}

// Reads in two calls, as the API intends: the first passes no buffer and learns the type and size,
// the second fills a buffer of that size.
Got Query(HKEY handle, const std::u16string& name) {
  Got got;
  DWORD size = 0;
  got.error = RegQueryValueExW(handle, name.c_str(), nullptr, &got.type, nullptr, &size);
  if (got.error != ERROR_SUCCESS) return got;
  got.data.resize(size);
  // For an empty value data() may be null, which makes this a second size query; that still
  // succeeds, so zero-length values read back as empty data.
  got.error = RegQueryValueExW(handle, name.c_str(), nullptr, &got.type, got.data.data(), &size);
  // The value may have changed between the two calls. A shorter one is trimmed here to the size
  // the second call reported; a longer one shows as ERROR_MORE_DATA in error.
  got.data.resize(size);
  return got;
}

// Opens instead of creating, so a read leaves no key behind. A missing key gives its error with
// REG_NONE and no data, the same shape that the tests write as a literal.
Got Get(const std::u16string& name, const WCHAR* key = kKey) {
  HKEY handle = nullptr;
  LONG error = RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &handle);
  if (error != ERROR_SUCCESS) return {error, REG_NONE, {}};
  Got got = Query(handle, name);
  RegCloseKey(handle);
  return got;
}

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { configHome_.emplace("XDG_CONFIG_HOME", root_); }
  void TearDown() override {
    // Has to come before the reset: the flush must find XDG_CONFIG_HOME still naming this test's
    // folder.
    RegFlushKey(HKEY_CURRENT_USER);  // nothing of this test goes to the next one's file
    configHome_.reset();
  }

  std::string Folder() const { return root_ + "/tipsograph"; }
  std::string File() const { return Folder() + "/registry.reg"; }

  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The file with every change made so far committed.
  std::string FileText() const {
    // A value set without RegFlushKey, as in the first test, need not be in the file yet, so
    // reading without this flush could show an older text.
    RegFlushKey(HKEY_CURRENT_USER);
    return Read(File());
  }

  // Puts text in place as a new file (a new inode, as an editor's save).
  void PutFile(const std::string& text) const {
    // The registry makes this folder with its first save, so a test that starts from a file needs
    // it made here.
    std::filesystem::create_directories(Folder());
    // The temporary lies in the same folder, so the rename replaces the file in one step on one
    // filesystem. Its .edit ending also keeps it out of the prefixes that FolderEntries is asked
    // for.
    std::string temporary = File() + ".edit";
    // The unnamed stream is destroyed at the end of this statement, which writes out and closes
    // the file before the rename puts it in place.
    std::ofstream(temporary, std::ios::binary) << text;
    ASSERT_EQ(rename(temporary.c_str(), File().c_str()), 0);
  }
  // Makes the registry read the file afresh.
  void Reload() const { PutFile(FileText()); }

  // The folder must exist, or the iterator throws. The names come in no particular order, so
  // callers compare counts or search the list.
  std::vector<std::string> FolderEntries(const std::string& prefix) const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Folder())) {
      std::string name = entry.path().filename().string();
      if (name.starts_with(prefix)) names.push_back(name);
    }
    return names;
  }

  testsupport::PrivateFolder folder_{"registry-test"};
  // Members are initialised in the order they are declared, so this has to stay below folder_,
  // which it reads.
  const std::string root_ = folder_.str();
  std::optional<testsupport::ScopedEnv> configHome_;
};

TEST_F(RegistryTest, FirstSaveWritesTheExpectedFile) {
  // The read comes before any write, so the next line can show that looking for a value does not
  // even create the folder.
  EXPECT_EQ(Get(u"nbmoment").error, ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(std::filesystem::exists(Folder())) << "a read created something";

  HKEY key = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  std::vector<BYTE> one = Sz(u"1");
  ASSERT_EQ(one.size(), 4u);
  // The literal size 4 is the "1" and its null, two bytes each; the assertion above guards that
  // number.
  ASSERT_EQ(RegSetValueExW(key, u"nbmoment", 0, REG_SZ, one.data(), 4), ERROR_SUCCESS);
  ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);

  EXPECT_EQ(FileText(),
            "Windows Registry Editor Version 5.00\n"
            "\n"
            "[HKEY_CURRENT_USER\\Software\\Morvel\\Tipsograph]\n"
            "\"nbmoment\"=\"1\"\n"
            "\n");
  struct stat info {};
  ASSERT_EQ(stat(File().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(Folder().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // Opening again reports an existing key; a second value joins the section;
  // parents exist because their child does.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"software\\MORVEL\\tipsograph", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, &disposition),
            ERROR_SUCCESS);
  // Key names ignore case: the other spelling opens the key made above, and the section header
  // checked below keeps its first spelling.
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  RegCloseKey(key);
  ASSERT_EQ(Put(u"weight", REG_SZ, Sz(u"80")), ERROR_SUCCESS);
  EXPECT_EQ(FileText(),
            "Windows Registry Editor Version 5.00\n"
            "\n"
            "[HKEY_CURRENT_USER\\Software\\Morvel\\Tipsograph]\n"
            "\"nbmoment\"=\"1\"\n"
            "\"weight\"=\"80\"\n"
            "\n");
  HKEY parent = nullptr;
  // The file has no section for this key. It exists because a section below it does.
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Morvel", 0, KEY_READ, &parent),
            ERROR_SUCCESS);
  // A value name is not a path: the backslash does not lead down into the subkey, where nbmoment
  // does exist. Reaching it takes a handle to the child, as below.
  EXPECT_EQ(Query(parent, u"Tipsograph\\nbmoment").error, ERROR_FILE_NOT_FOUND);
  HKEY child = nullptr;
  EXPECT_EQ(RegOpenKeyExW(parent, u"Tipsograph", 0, KEY_READ, &child), ERROR_SUCCESS);
  EXPECT_EQ(Query(child, u"NBMOMENT"), Value(REG_SZ, Sz(u"1")));
  RegCloseKey(child);
  RegCloseKey(parent);
}

TEST_F(RegistryTest, ValuesKeepTheirExactBytes) {
  struct Case {
    std::u16string name;
    DWORD type;
    std::vector<BYTE> data;
    std::string line;  // as the file shows it
  };
  // A REG_SZ is shown in quotes only if its bytes are valid UTF-16 with exactly one null, at the
  // end, and no line break or other control character but a tab. The bytes 61 00 lack the null and
  // so become hex(1):61,00. A REG_DWORD of four bytes is shown as a number, low byte first in
  // memory: 78 56 34 12 is dword:12345678, while two bytes fall back to hex(4).
  const std::vector<Case> cases = {
      {u"quoted", REG_SZ, Sz(u"a\"b\\c"), R"("quoted"="a\"b\\c")"},
      {u"latin", REG_SZ, Sz(u"\u00E9\U0001F600\t."), "\"latin\"=\"\xC3\xA9\xF0\x9F\x98\x80\t.\""},
      {u"empty", REG_SZ, {0, 0}, R"("empty"="")"},
      {u"", REG_SZ, Sz(u"default"), R"(@="default")"},
      {u"no null", REG_SZ, {0x61, 0}, R"("no null"=hex(1):61,00)"},
      {u"two nulls", REG_SZ, {0x61, 0, 0, 0, 0, 0}, R"("two nulls"=hex(1):61,00,00,00,00,00)"},
      {u"odd size", REG_SZ, {0x61, 0, 0}, R"("odd size"=hex(1):61,00,00)"},
      {u"inner null",
       REG_SZ,
       {0x61, 0, 0, 0, 0x62, 0, 0, 0},
       R"("inner null"=hex(1):61,00,00,00,62,00,00,00)"},
      {u"lone surrogate", REG_SZ, {0x00, 0xD8, 0, 0}, R"("lone surrogate"=hex(1):00,d8,00,00)"},
      {u"line break", REG_SZ, Sz(u"a\r\nb"),
       R"("line break"=hex(1):61,00,0d,00,0a,00,62,00,00,00)"},
      {u"control", REG_SZ, Sz(u"\x01"), R"("control"=hex(1):01,00,00,00)"},
      {u"nothing", REG_SZ, {}, R"("nothing"=hex(1):)"},
      {u"dword", REG_DWORD, {0x78, 0x56, 0x34, 0x12}, R"("dword"=dword:12345678)"},
      {u"short dword", REG_DWORD, {1, 2}, R"("short dword"=hex(4):01,02)"},
      {u"binary", REG_BINARY, {0x00, 0xFF}, R"("binary"=hex:00,ff)"},
      {u"expand", REG_EXPAND_SZ, Sz(u"%x%"), R"("expand"=hex(2):25,00,78,00,25,00,00,00)"},
      {u"none", REG_NONE, {}, R"("none"=hex(0):)"},
      {u"odd type", 0x12345678, {1}, R"("odd type"=hex(12345678):01)"},
  };
  for (const Case& c : cases) ASSERT_EQ(Put(c.name, c.type, c.data), ERROR_SUCCESS);
  std::vector<BYTE> longData(300);
  // Seven is odd, so the low byte takes all 256 values before it repeats; a dropped or swapped
  // byte at a line wrap would change the data.
  for (size_t i = 0; i < longData.size(); ++i) longData[i] = static_cast<BYTE>(i * 7);
  ASSERT_EQ(Put(u"long", REG_BINARY, longData), ERROR_SUCCESS);

  std::string text = FileText();
  // The line breaks on both sides make this a match of a whole line, so extra text before or after
  // the expected form fails too.
  for (const Case& c : cases)
    EXPECT_NE(text.find("\n" + c.line + "\n"), std::string::npos) << c.line;
  // A long list wraps as the export tool wraps it.
  size_t at = text.find("\"long\"=hex:");
  ASSERT_NE(at, std::string::npos);
  std::istringstream lines(text.substr(at));
  std::string line;
  int wrapped = 0;
  while (std::getline(lines, line) && !line.empty()) {
    EXPECT_LE(line.size(), 80u) << line;
    if (wrapped > 0) {
      EXPECT_TRUE(line.starts_with("  ")) << line;
    }
    // A trailing comma and backslash mean that the list goes on; the first line without them is
    // its last. The indent is checked from the second line on.
    if (!line.ends_with(",\\")) break;
    ++wrapped;
  }
  // 300 bytes at three characters each are about 900 characters, which cannot fit in ten lines of
  // 80 columns.
  EXPECT_GE(wrapped, 10);

  Reload();  // what follows is read from the file's text
  for (const Case& c : cases) {
    EXPECT_EQ(Get(c.name), Value(c.type, c.data)) << c.line;
  }
  EXPECT_EQ(Get(u"long"), Value(REG_BINARY, longData));
}

TEST_F(RegistryTest, QueryAndHandleProtocol) {
  ASSERT_EQ(Put(u"sex", REG_SZ, Sz(u"1")), ERROR_SUCCESS);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key), ERROR_SUCCESS);

  DWORD type = 0;
  DWORD size = 0;
  // With no buffer the call succeeds and reports the needed size: "1" and its null, 4 bytes.
  EXPECT_EQ(RegQueryValueExW(key, u"sex", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(size, 4u);
  BYTE small[3] = {7, 7, 7};
  size = 3;
  type = 0;
  // A buffer one byte short is refused, yet the size and type are still filled in, so a caller can
  // allocate and ask again.
  EXPECT_EQ(RegQueryValueExW(key, u"sex", nullptr, &type, small, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  BYTE exact[4];
  // The size goes in as the capacity and comes out as the length, so it is set anew before a call
  // that passes a buffer.
  size = 4;
  EXPECT_EQ(RegQueryValueExW(key, u"SEX", nullptr, nullptr, exact, &size), ERROR_SUCCESS);
  EXPECT_EQ(std::vector<BYTE>(exact, exact + 4), Sz(u"1"));
  EXPECT_EQ(RegQueryValueExW(key, u"sex", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);

  EXPECT_EQ(RegQueryValueExW(key, u"absent", nullptr, &type, exact, &size), ERROR_FILE_NOT_FOUND);
  DWORD reserved = 0;
  EXPECT_EQ(RegQueryValueExW(key, u"sex", &reserved, nullptr, nullptr, &size),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegQueryValueExW(key, u"sex", nullptr, nullptr, exact, nullptr),
            ERROR_INVALID_PARAMETER);

  // Starts as something other than null, so the check below proves that a failed open clears the
  // caller's handle.
  HKEY absent = reinterpret_cast<HKEY>(1);
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Morvel\\Other", 0, KEY_READ, &absent),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(absent, nullptr);

  // Closed before the list below is built, so its first entry is a handle that was valid once and
  // must now be refused.
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  const HKEY invalid[] = {key, nullptr, reinterpret_cast<HKEY>(0x1234567), HKEY_LOCAL_MACHINE};
  for (HKEY bad : invalid) {
    HKEY out = nullptr;
    EXPECT_EQ(RegQueryValueExW(bad, u"sex", nullptr, nullptr, nullptr, &size),
              ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegSetValueExW(bad, u"sex", 0, REG_SZ, exact, 4), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegOpenKeyExW(bad, u"x", 0, KEY_READ, &out), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCreateKeyExW(bad, u"x", 0, nullptr, 0, 0, nullptr, &out, nullptr),
              ERROR_INVALID_HANDLE);
    // Closing is checked for the other bad handles but not for this predefined one.
    // HKEY_CURRENT_USER, also predefined, may be closed with success, as shown after the loop.
    if (bad != HKEY_LOCAL_MACHINE) {
      EXPECT_EQ(RegCloseKey(bad), ERROR_INVALID_HANDLE);
    }
  }
  EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, nullptr), ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryTest, RefusesWhatTheFileCannotHold) {
  // One unit over the limit for a single key name; 255 is accepted further down.
  std::u16string longName(256, u'k');
  std::u16string longPath;
  // Each part is only four units long, so it is the whole path, 300 * 5 + 1 = 1501 units, that is
  // refused and not one of its names.
  for (int i = 0; i < 300; ++i) longPath += u"abcd\\";
  longPath += u"x";
  const std::u16string badKeys[] = {
      longName, longPath, u"a\\\\b", u"\\a", u"a\\", u"a\nb", std::u16string(1, u'\xD800')};
  for (const std::u16string& bad : badKeys) {
    HKEY key = nullptr;
    EXPECT_EQ(
        RegCreateKeyExW(HKEY_CURRENT_USER, bad.c_str(), 0, nullptr, 0, 0, nullptr, &key, nullptr),
        ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, bad.c_str(), 0, KEY_READ, &key),
              ERROR_INVALID_PARAMETER);
  }
  EXPECT_EQ(Put(u"line\nbreak", REG_SZ, Sz(u"x")), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(Put(std::u16string(1, u'\xDC00'), REG_SZ, Sz(u"x")), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(Put(std::u16string(16384, u'n'), REG_SZ, Sz(u"x")), ERROR_INVALID_PARAMETER);
  // One byte more than the 1 MiB that is accepted at the end of this test.
  EXPECT_EQ(Put(u"huge", REG_BINARY, std::vector<BYTE>((1u << 20) + 1)), ERROR_INVALID_PARAMETER);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, 0, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // Null data is an error only together with a size: four bytes from nowhere are refused, zero
  // bytes make an empty value.
  EXPECT_EQ(RegSetValueExW(key, u"null data", 0, REG_BINARY, nullptr, 4), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegSetValueExW(key, u"no data", 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);
  RegCloseKey(key);
  // The longest names are fine.
  std::u16string longest = std::u16string(255, u'k') + u"\\" + std::u16string(255, u'j');
  EXPECT_EQ(Put(u"v", REG_SZ, Sz(u"x"), longest.c_str()), ERROR_SUCCESS);
  // So is the largest value: tens of thousands of wrapped lines, read back
  // in one pass.
  std::vector<BYTE> largest(1u << 20);
  // i * 31 alone would repeat every 256 bytes. Adding i >> 9 shifts the pattern by one every 512
  // bytes, so a lost or doubled block of lines does not go unnoticed.
  for (size_t i = 0; i < largest.size(); ++i) largest[i] = static_cast<BYTE>(i * 31 + (i >> 9));
  EXPECT_EQ(Put(u"largest", REG_BINARY, largest), ERROR_SUCCESS);
  Reload();
  EXPECT_EQ(Get(u"v", longest.c_str()), Value(REG_SZ, Sz(u"x")));
  EXPECT_EQ(Get(u"largest"), Value(REG_BINARY, largest));
  EXPECT_EQ(Get(u"no data"), Value(REG_BINARY, {}));
}

// A file as a person might leave it: Windows line endings, comments, other
// keys and hives, values in every form, a wrapped list, no final newline.
const char kHandEdited[] =
    "Windows Registry Editor Version 5.00\r\n"
    "\r\n"
    "; kept by hand\r\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Other]\r\n"
    "\"foreign\"=\"left alone\"\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\Morvel\\Tipsograph]\r\n"
    "\"weight\"=\"80\"\r\n"
    "; the log\r\n"
    "\"NBMOMENT\"=\"2\"\r\n"
    "\"data_1\"=hex(1):36,00,30,00,\\\r\n"
    "  00,00\r\n"
    "\"flag\"=dword:0000002A\r\n"
    "\"blob\"=hex:de,ad,be,ef\r\n"
    "\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\Morvel\\Other]\r\n"
    "\"x\" = \"y\"  ";

TEST_F(RegistryTest, HandEditedFileReadsBackAndKeepsWhatWasNotChanged) {
  PutFile(kHandEdited);
  EXPECT_EQ(Get(u"nbmoment"), Value(REG_SZ, Sz(u"2")));
  EXPECT_EQ(Get(u"weight"), Value(REG_SZ, Sz(u"80")));
  // The list runs over two lines: 36 00 30 00 and then 00 00, which is "60" with its null.
  EXPECT_EQ(Get(u"data_1"), Value(REG_SZ, Sz(u"60")));
  EXPECT_EQ(Get(u"flag"), Value(REG_DWORD, {0x2A, 0, 0, 0}));
  EXPECT_EQ(Get(u"blob"), Value(REG_BINARY, {0xDE, 0xAD, 0xBE, 0xEF}));
  EXPECT_EQ(Get(u"X", u"Software\\Morvel\\Other"), Value(REG_SZ, Sz(u"y")));
  // The name stands in the file, but under HKEY_LOCAL_MACHINE, so it must not show up under the
  // current user.
  EXPECT_EQ(Get(u"foreign", u"Software\\Other").error, ERROR_FILE_NOT_FOUND);

  // The same value again changes nothing, not even the inode.
  struct stat before {
  }, after{};
  ASSERT_EQ(stat(File().c_str(), &before), 0);
  ASSERT_EQ(Put(u"data_1", REG_SZ, Sz(u"60")), ERROR_SUCCESS);
  ASSERT_EQ(stat(File().c_str(), &after), 0);
  // A save puts a new file in place, so an unchanged inode shows that none took place, although
  // Put also flushes.
  EXPECT_EQ(before.st_ino, after.st_ino);

  // The three writes cover three places. A changed value keeps its line and its spelling,
  // NBMOMENT. A new one goes after the last value of its section, before the blank lines. In the
  // last section, which lacks a final newline, the line is ended first and its trailing spaces
  // stay. New lines take the file's \r\n endings.
  ASSERT_EQ(Put(u"nbmoment", REG_SZ, Sz(u"3")), ERROR_SUCCESS);
  ASSERT_EQ(Put(u"sex", REG_SZ, Sz(u"1")), ERROR_SUCCESS);
  ASSERT_EQ(Put(u"z", REG_SZ, Sz(u"w"), u"Software\\Morvel\\Other"), ERROR_SUCCESS);
  EXPECT_EQ(FileText(),
            "Windows Registry Editor Version 5.00\r\n"
            "\r\n"
            "; kept by hand\r\n"
            "[HKEY_LOCAL_MACHINE\\Software\\Other]\r\n"
            "\"foreign\"=\"left alone\"\r\n"
            "\r\n"
            "[HKEY_CURRENT_USER\\Software\\Morvel\\Tipsograph]\r\n"
            "\"weight\"=\"80\"\r\n"
            "; the log\r\n"
            "\"NBMOMENT\"=\"3\"\r\n"
            "\"data_1\"=hex(1):36,00,30,00,\\\r\n"
            "  00,00\r\n"
            "\"flag\"=dword:0000002A\r\n"
            "\"blob\"=hex:de,ad,be,ef\r\n"
            "\"sex\"=\"1\"\r\n"
            "\r\n"
            "\r\n"
            "[HKEY_CURRENT_USER\\Software\\Morvel\\Other]\r\n"
            "\"x\" = \"y\"  \r\n"
            "\"z\"=\"w\"\r\n");
}

TEST_F(RegistryTest, DeletionLinesAreHonoured) {
  PutFile(
      "Windows Registry Editor Version 5.00\n"
      "\n"
      "[HKEY_CURRENT_USER\\Software\\Morvel\\Tipsograph]\n"
      "\"a\"=\"1\"\n"
      "\"b\"=\"2\"\n"
      "\"b\"=-\n"
      "\n"
      "[-HKEY_CURRENT_USER\\Software\\Morvel]\n"
      "\n"
      "[HKEY_CURRENT_USER\\Software\\Morvel\\Kept]\n"
      "\"c\"=\"3\"\n");
  EXPECT_EQ(Get(u"a").error, ERROR_FILE_NOT_FOUND);  // the key went with its parent
  // Lines take effect from top to bottom, so a section below the deletion of its parent exists
  // again.
  EXPECT_EQ(Get(u"c", u"Software\\Morvel\\Kept"), Value(REG_SZ, Sz(u"3")));
  // A new value lands where no deletion undoes it.
  ASSERT_EQ(Put(u"a", REG_SZ, Sz(u"4")), ERROR_SUCCESS);
  // Read from the text, a value added to the first section would vanish again with the [-...] line
  // below it; this shows that the save put it elsewhere.
  Reload();
  EXPECT_EQ(Get(u"a"), Value(REG_SZ, Sz(u"4")));
  EXPECT_EQ(Get(u"b").error, ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, UnreadableFileIsSetAsideNotOverwritten) {
  const std::string header = "Windows Registry Editor Version 5.00\n\n";
  const std::string key = "[HKEY_CURRENT_USER\\Software\\Morvel\\Tipsograph]\n";
  // The last entry passes its length because it holds a null, where a plain literal would end: "a"
  // is 3 bytes, the equals sign 1, then quote, 1, null, quote and newline make 9.
  const std::string cases[] = {
      "some notes of mine\n",
      "REGEDIT4\n\n" + key + "\"a\"=\"1\"\n",
      header + key + "\"a\"=\"\xC3\x28\"\n",         // invalid UTF-8
      header + key + "\"a\"=\"caf\xC0\xA9\"\n",      // overlong UTF-8
      header + key + "\"a\"=\"\xE0\x80\xAF\"\n",       // overlong in three bytes
      header + key + "\"a\"=\"\xED\xA0\x80\"\n",       // a surrogate in UTF-8
      header + key + "\"a\"=\"\xF4\x90\x80\x80\"\n",   // past U+10FFFF
      header + key + "\"a\"=\"\xF0\x9F\x8D\"\n",       // cut short
      header + key + "\"a\"=\"\x80\"\n",               // a stray continuation
      header + key + "\"a\"=\"x\\n\"\n",             // an escape the format lacks
      header + key + "\"a\"=\"open\n",               // no closing quote
      header + key + "\"a\"=hex:1g,00\n",            // not hex
      header + key + "\"a\"=hex:00,\\\n",            // continued into nothing
      header + key + "\"a\"=dword:123456789\n",      // nine digits
      header + key + "\"a\"=qword:1\n",              // no such form
      header + key + "a=\"1\"\n",                    // unquoted name
      header + "[HKEY_CURRENT_USER\\Software\n",     // no closing bracket
      header + "[HKEY_CURRENT_USER\\\\Software]\n",  // empty key name
      header + "\"a\"=\"1\"\n",                      // a value outside any key
      header + key + std::string("\"a\"=\"1\0\"\n", 9),
  };
  for (const std::string& broken : cases) {
    SCOPED_TRACE(broken);
    PutFile(broken);
    // Files set aside in earlier rounds stay in the folder, so the new one is found by comparing
    // the names before and after the read.
    std::vector<std::string> before = FolderEntries("registry.reg.unreadable-");
    ::testing::internal::CaptureStderr();
    // This read is what makes the registry look at the file, so the message and the renaming
    // happen while stderr is captured.
    EXPECT_EQ(Get(u"a").error, ERROR_FILE_NOT_FOUND);
    std::string said = ::testing::internal::GetCapturedStderr();
    std::vector<std::string> after = FolderEntries("registry.reg.unreadable-");
    ASSERT_EQ(after.size(), before.size() + 1);
    std::string aside;
    for (const std::string& name : after) {
      if (std::find(before.begin(), before.end(), name) == before.end()) aside = name;
    }
    EXPECT_EQ(Read(Folder() + "/" + aside), broken);
    EXPECT_NE(said.find(aside), std::string::npos) << said;
    // The broken file was moved and not copied, so a later save has nothing of it to overwrite.
    EXPECT_FALSE(std::filesystem::exists(File()));
  }
  // Every broken file is still there, each under its own name, and the
  // registry goes on from empty.
  EXPECT_EQ(FolderEntries("registry.reg.unreadable-").size(), std::size(cases));
  ASSERT_EQ(Put(u"a", REG_SZ, Sz(u"fresh")), ERROR_SUCCESS);
  Reload();
  EXPECT_EQ(Get(u"a"), Value(REG_SZ, Sz(u"fresh")));
}

TEST_F(RegistryTest, HarmlessOddFilesAreRead) {
  struct Case {
    std::string text;
    Got want;
  };
  const std::string key = "[HKEY_CURRENT_USER\\Software\\Morvel\\Tipsograph]";
  // Oddities that lose nothing must be accepted: an empty file, a byte order mark, comments above
  // the header, stray blanks, a comma after the last byte of a list, and nonsense under an unknown
  // hive. The bytes 32 00 00 00 are "2", which replaces the "1" because names ignore case.
  const Case cases[] = {
      {"", {ERROR_FILE_NOT_FOUND, REG_NONE, {}}},
      {"\n\n", {ERROR_FILE_NOT_FOUND, REG_NONE, {}}},
      {"\xEF\xBB\xBFWindows Registry Editor Version 5.00\n" + key + "\n\"a\"=\"1\"\n",
       Value(REG_SZ, Sz(u"1"))},
      {"; notes\n\nWindows Registry Editor Version 5.00\n\n  " + key + "  \n\t@ =\t\"0\" \n" +
           "\"a\" = \"1\"\n\"A\"=hex(1):32,00,00,00,\n",
       Value(REG_SZ, Sz(u"2"))},  // the later of two spellings wins
      {"Windows Registry Editor Version 5.00\n[hkey_current_user\\SOFTWARE\\morvel\\TIPSOGRAPH]\n"
       "\"a\"=\"1\"\n[HKEY_FANTASY\\x]\nwhatever = is here\n",
       Value(REG_SZ, Sz(u"1"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    PutFile(c.text);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Get(u"a"), c.want);
    // A file that is merely odd is read in silence; a message belongs to one that is set aside.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(FolderEntries("registry.reg.unreadable-").size(), 0u);
  }
  // The empty file is simply replaced by the first save.
  PutFile("");
  ASSERT_EQ(Put(u"a", REG_SZ, Sz(u"1")), ERROR_SUCCESS);
  EXPECT_TRUE(FileText().starts_with("Windows Registry Editor Version 5.00\n\n["));
}

// Damaged copies of the hand-edited file: each is either read, and then a
// save into it gives a file that reads back, or set aside byte for byte.
TEST_F(RegistryTest, DamagedFilesAreReadOrSetAsideWhole) {
  // The seed is fixed and the numbers are cut down with plain remainders, so each run of the test
  // makes the same 300 damaged files and a failure can be repeated.
  std::mt19937 random(7);
  const std::string original = kHandEdited;
  // Characters that mean something in the format, and bytes that are valid UTF-8 in some orders
  // only. The literal is split because the digits after \xFF would otherwise be read as part of
  // that escape.
  const char alphabet[] =
      "\"\\[]=-@;:,( )\r\n\t\xC3\xA9\x80\xFF"
      "0aAxhex";
  for (int run = 0; run < 300; ++run) {
    std::string damaged = original;
    int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits; ++e) {
      // The extra position lets an insertion land after the last byte. The other two edits have
      // nothing to change there and skip it.
      size_t at = random() % (damaged.size() + 1);
      char c = alphabet[random() % (sizeof alphabet - 1)];
      switch (random() % 3) {
        case 0:
          damaged.insert(at, 1, c);
          break;
        case 1:
          if (at < damaged.size()) damaged[at] = c;
          break;
        default:
          // The count may reach past the end; erase then stops at the last byte.
          if (at < damaged.size()) damaged.erase(at, 1 + random() % 8);
          break;
      }
    }
    SCOPED_TRACE(damaged);
    // Clears what earlier rounds set aside, so the count below belongs to this file alone.
    std::filesystem::remove_all(Folder());
    PutFile(damaged);
    ::testing::internal::CaptureStderr();
    Got got = Get(u"nbmoment");
    std::string said = ::testing::internal::GetCapturedStderr();
    std::vector<std::string> aside = FolderEntries("registry.reg.unreadable-");
    if (aside.empty()) {
      ASSERT_EQ(said, "");
      // The damage may have hit the value's own line or its section, so a missing value is fine
      // here; another error would mean a file neither read nor set aside.
      ASSERT_TRUE(got.error == ERROR_SUCCESS || got.error == ERROR_FILE_NOT_FOUND) << got.error;
      ASSERT_EQ(Put(u"nbmoment", REG_SZ, Sz(u"9")), ERROR_SUCCESS);
      Reload();
      ASSERT_EQ(Get(u"nbmoment"), Value(REG_SZ, Sz(u"9")));
      // The save went into the damaged text, and the result must still be a file that the registry
      // accepts.
      ASSERT_TRUE(FolderEntries("registry.reg.unreadable-").empty());
    } else {
      ASSERT_EQ(aside.size(), 1u);
      ASSERT_EQ(Read(Folder() + "/" + aside[0]), damaged);
      ASSERT_EQ(got.error, ERROR_FILE_NOT_FOUND);
    }
  }
}

TEST_F(RegistryTest, ThreadsOfOneProcessShareTheRegistry) {
  constexpr int kEach = 30;
  // The prefixes keep the two threads' names apart, so each can expect its own value back at once
  // while the other is writing.
  auto writer = [](char prefix) {
    for (int i = 0; i < kEach; ++i) {
      std::u16string name = Wide(prefix + std::to_string(i));
      EXPECT_EQ(Put(name, REG_SZ, Sz(name)), ERROR_SUCCESS);
      EXPECT_EQ(Get(name), Value(REG_SZ, Sz(name)));
    }
  };
  std::thread a(writer, 'a');
  std::thread b(writer, 'b');
  a.join();
  b.join();
  // After both joins, so the checks below see what reached the file and not just what the process
  // remembers.
  Reload();
  for (char prefix : {'a', 'b'}) {
    for (int i = 0; i < kEach; ++i) {
      std::u16string name = Wide(prefix + std::to_string(i));
      EXPECT_EQ(Get(name), Value(REG_SZ, Sz(name)));
    }
  }
}

TEST_F(RegistryTest, WithoutAnAbsoluteXdgConfigHomeTheFileIsUnderHome) {
  testsupport::ScopedEnv home("HOME", root_);
  const char* settings[] = {nullptr, "", "relative/config"};
  // Unset, empty and relative are treated alike: XDG_CONFIG_HOME is ignored and the folder is made
  // under HOME.
  for (const char* xdg : settings) {
    testsupport::ScopedEnv config("XDG_CONFIG_HOME", xdg);
    // Removes the file of the previous setting, so each round has to create its own.
    std::filesystem::remove_all(root_ + "/.config");
    EXPECT_EQ(Put(u"a", REG_SZ, Sz(u"1")), ERROR_SUCCESS);
    EXPECT_TRUE(std::filesystem::exists(root_ + "/.config/tipsograph/registry.reg"))
        << (xdg != nullptr ? xdg : "unset");
  }
  // A relative setting taken at its word would have made this folder in the working directory.
  EXPECT_FALSE(std::filesystem::exists("relative"));
}

// The child leaves through _exit, so no destructor or exit handler runs there; the fixture it
// inherited must not clean up the parent's folder. A failed fork returns -1, which callers catch
// with ASSERT_GT.
pid_t Spawn(const std::function<int()>& body) {
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  return pid;
}

// Folds both ways of ending into one number, as a shell does: death by SIGKILL, signal 9, gives
// 137. A failed wait gives -1.
int ExitCodeOf(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNothing) {
  ASSERT_EQ(Put(u"keep", REG_SZ, Sz(u"kept")), ERROR_SUCCESS);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  constexpr int kEach = 100;
  auto writer = [](char prefix) {
    return [prefix] {
      for (int i = 0; i < kEach; ++i) {
        std::u16string name = Wide(prefix + std::to_string(i));
        // A test macro would report in the child and be lost to the parent, so a failure travels
        // back as the exit code.
        if (Put(name, REG_SZ, Sz(name + u"!")) != ERROR_SUCCESS) return 1;
      }
      return 0;
    };
  };
  // Both children add values to the same file at once, 100 each. One that saved from a stale copy
  // would drop what the other had added, and a name would be missing below.
  pid_t a = Spawn(writer('a'));
  pid_t b = Spawn(writer('b'));
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  EXPECT_EQ(ExitCodeOf(a), 0);
  EXPECT_EQ(ExitCodeOf(b), 0);
  // Seen through a handle opened before the other processes wrote.
  for (char prefix : {'a', 'b'}) {
    for (int i = 0; i < kEach; ++i) {
      std::u16string name = Wide(prefix + std::to_string(i));
      EXPECT_EQ(Query(key, name), Value(REG_SZ, Sz(name + u"!"))) << prefix << i;
    }
  }
  EXPECT_EQ(Query(key, u"keep"), Value(REG_SZ, Sz(u"kept")));
  RegCloseKey(key);
}

TEST_F(RegistryTest, KilledSaveLeavesTheOldOrTheNewFile) {
  ASSERT_EQ(Put(u"keep", REG_SZ, Sz(u"kept")), ERROR_SUCCESS);
  // Big enough that a save takes a while to write. Each child saves value
  // after value until it is killed, so every kill lands in or between
  // saves, whatever the machine's speed.
  constexpr size_t kFill = 20000;
  // Puts the run and the count in front of the filler, so a value found later tells exactly which
  // save it must have come from. The 20000 units after them make 40000 bytes of data.
  auto text = [kFill](int run, int n) {
    return Wide(std::to_string(run) + ":" + std::to_string(n)) + std::u16string(kFill, u'x');
  };
  std::mt19937 random(20240607);
  constexpr int kRuns = 300;
  // No such value exists yet, so the first baseline is an error result; it compares like any other
  // Got if the first child dies before it has saved.
  Got current = Get(u"big");
  for (int run = 0; run < kRuns; ++run) {
    pid_t pid = Spawn([&] {
      for (int n = 0;; ++n) {
        if (Put(u"big", REG_SZ, Sz(text(run, n))) != ERROR_SUCCESS) return 1;
      }
    });
    ASSERT_GT(pid, 0);
    usleep(static_cast<useconds_t>(std::uniform_int_distribution<int>(0, 3000)(random)));
    kill(pid, SIGKILL);
    // 137 proves that the kill ended the child. A 1 would mean that a save had failed before that.
    ASSERT_EQ(ExitCodeOf(pid), 128 + SIGKILL) << "run " << run;

    // What is there is the value from before the child, or one the child
    // saved whole.
    Got now = Get(u"big");
    bool whole = now == current;
    if (!whole) {
      // The child's n is in the text, after "run:".
      std::string head;
      // Takes the low byte of each unit up to the first x: the value "12:3xxx..." gives "12:3",
      // and with run 12 the count is 3.
      for (size_t b = 0; b + 1 < now.data.size() && now.data[b] != 'x'; b += 2) {
        head.push_back(char(now.data[b]));
      }
      const std::string prefix = std::to_string(run) + ":";
      // The value must carry this run's number and a short count. One from an earlier run that
      // differs from current is not accepted.
      if (head.rfind(prefix, 0) == 0 && head.size() > prefix.size() && head.size() < 20) {
        int n = std::atoi(head.c_str() + prefix.size());
        // Rebuilds the full text for that count and compares all of it, so a value cut off or
        // mixed in the filler fails.
        whole = now == Value(REG_SZ, Sz(text(run, n)));
      }
    }
    ASSERT_TRUE(whole) << "run " << run;
    ASSERT_EQ(Get(u"keep"), Value(REG_SZ, Sz(u"kept"))) << "run " << run;
    // What this child left is the old value for the next one.
    current = now;
  }
  EXPECT_TRUE(FolderEntries("registry.reg.unreadable-").empty());
  // The next save clears what killed saves left behind.
  ASSERT_EQ(Put(u"keep", REG_SZ, Sz(u"again")), ERROR_SUCCESS);
  // A killed writer may leave its temporary beside the file, so this is checked after one more
  // save has run to its end.
  EXPECT_TRUE(FolderEntries("registry.reg.tmp-").empty());
}

}  // namespace
