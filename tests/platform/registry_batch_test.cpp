// The registry's batches: what the process sees at once, what the file and
// other processes see after a commit, and how a commit treats the files a
// person or another tool may leave in place of ours.
#include <windows.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/files.h"
#include "support/private_folder.h"
#include "support/scoped_env.h"

namespace {

// A u"" literal initialises it, so WCHAR is a 16-bit char16_t here and not wchar_t. Set and Get
// open this key, and the file texts below have to name the same one.
const WCHAR kKey[] = u"Software\\Morvel\\Tipsograph";

using testsupport::ReadFile;
using testsupport::WriteFile;

LONG Set(const std::u16string& name, const std::u16string& text) {
  HKEY key = nullptr;
  LONG error = RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                               &key, nullptr);
  if (error != ERROR_SUCCESS) return error;
  // The size is in bytes and includes the terminating null: "80" takes 2 * (2 + 1) = 6.
  error = RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                         DWORD(2 * (text.size() + 1)));
  RegCloseKey(key);
  return error;
}

// The value's text as this process sees it; "absent" when there is none.
std::string Get(const std::u16string& name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return "absent";
  WCHAR data[256] = {};
  // Holds back the last WCHAR of the zeroed buffer, so the text ends in a null even if the stored
  // value has none. A value over 510 bytes makes the query fail and reads as "absent".
  DWORD size = sizeof data - 2;
  LONG error =
      RegQueryValueExW(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(key);
  if (error != ERROR_SUCCESS) return "absent";
  std::string text;
  // Keeps the low byte of each unit, so this suits ASCII values only.
  for (const WCHAR* p = data; *p != 0; ++p) text.push_back(char(*p));
  return text;
}

// The value's text as another process sees it.
std::string GetElsewhere(const std::string& name) {
  testsupport::ChildRequest request;
  request.program = TIPSOGRAPH_REGISTRY_HELPER;
  request.args = {"get", name};
  testsupport::ChildOutcome outcome = testsupport::RunChild(request);
  // The failure is returned as text, so the caller's comparison fails and prints the helper's
  // error output.
  if (outcome.status != 0) return "the helper failed: " + outcome.err;
  std::string text = outcome.out;
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// UTF-16LE for ASCII input: the mark FF FE, then each character followed by a zero byte, so "1"
// becomes 31 00.
std::string Utf16(const std::string& ascii) {
  std::string out = "\xFF\xFE";
  for (char c : ascii) {
    out.push_back(c);
    out.push_back('\0');
  }
  return out;
}

// A commit puts a new file in place, so a changed inode is how the tests notice one. A missing
// file gives 0, and stat follows symbolic links.
ino_t InodeOf(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

class RegistryBatchTest : public ::testing::Test {
 public:  // the rows of a table set up through it
  void SetUp() override {
    // Set before a test's first registry call, so that the registry file is looked for under the
    // private root.
    configHome_.emplace("XDG_CONFIG_HOME", root_);
    std::filesystem::create_directories(Folder());
  }
  void TearDown() override {
    // Commits what is still pending while the variable points at the private root. After the
    // reset, a late commit could go to another folder.
    RegFlushKey(HKEY_CURRENT_USER);
    configHome_.reset();
  }
  std::string Folder() const { return root_ + "/tipsograph"; }
  std::string File() const { return Folder() + "/registry.reg"; }

  testsupport::PrivateFolder folder_{"registry-batch"};
  // Initialised from folder_, so it has to be declared after it.
  const std::string root_ = folder_.str();
  // Optional so that SetUp and TearDown decide when the variable changes and when it is put back.
  std::optional<testsupport::ScopedEnv> configHome_;
};

// The text ends in 1, a quote and a newline. Rows that expect the value 9 cut these three bytes
// and append the new ending.
const char kLog[] =
    "Windows Registry Editor Version 5.00\n\n"
    "[HKEY_CURRENT_USER\\Software\\Morvel\\Tipsograph]\n"
    "\"nbmoment\"=\"1\"\n";

TEST_F(RegistryBatchTest, AWriteIsSeenHereAtOnceAndElsewhereAfterItsCommit) {
  WriteFile(File(), kLog);
  ASSERT_EQ(Get(u"nbmoment"), "1");
  // Taken before the write, so that any commit of it shows as a different inode.
  ino_t before = InodeOf(File());
  auto wrote = std::chrono::steady_clock::now();
  ASSERT_EQ(Set(u"nbmoment", u"2"), ERROR_SUCCESS);
  EXPECT_EQ(Get(u"nbmoment"), "2");
  // Asked before the inode is compared: if the inode is still the old one afterwards, no commit
  // can have come before the helper's read.
  std::string elsewhere = GetElsewhere("nbmoment");
  // Unless the quiet time passed meanwhile (a loaded machine), nothing has
  // been committed yet, and another process still sees the file's value.
  if (InodeOf(File()) == before) {
    EXPECT_EQ(elsewhere, "1");
    EXPECT_EQ(ReadFile(File()), kLog);
  }
  ASSERT_EQ(RegFlushKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
  EXPECT_EQ(GetElsewhere("nbmoment"), "2");
  EXPECT_NE(ReadFile(File()).find("\"nbmoment\"=\"2\"\n"), std::string::npos);

  // Without a flush, the commit comes once the process has been quiet.
  before = InodeOf(File());
  // Started before the write, so the measured time cannot come out shorter than the real delay.
  wrote = std::chrono::steady_clock::now();
  ASSERT_EQ(Set(u"weight", u"80"), ERROR_SUCCESS);
  auto deadline = wrote + std::chrono::seconds(20);
  while (InodeOf(File()) == before && std::chrono::steady_clock::now() < deadline) usleep(5000);
  auto took = std::chrono::steady_clock::now() - wrote;
  ASSERT_NE(InodeOf(File()), before) << "no commit after the quiet time";
  // The lower bound shows that the commit waited for a quiet time and was not made by the write
  // itself.
  EXPECT_GE(took, std::chrono::milliseconds(150));
  EXPECT_EQ(GetElsewhere("weight"), "80");
  // A flush with nothing pending changes nothing.
  before = InodeOf(File());
  EXPECT_EQ(RegFlushKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
  EXPECT_EQ(InodeOf(File()), before);
  EXPECT_EQ(RegFlushKey(reinterpret_cast<HKEY>(0x1234567)), ERROR_INVALID_HANDLE);
}

// Files that a person or another tool leaves where ours is: each row puts
// one in place, writes a value, commits, and looks at the bytes on disk.
TEST_F(RegistryBatchTest, OddFilesInPlaceOfOurs) {
  const std::string key = "[HKEY_CURRENT_USER\\Software\\Morvel\\Tipsograph]";
  const std::string header = "Windows Registry Editor Version 5.00";
  // A row's setUp builds the files and the common loop does the write and the flush. An empty said
  // means that stderr must stay silent, and an empty check is skipped.
  struct Row {
    const char* name;
    std::function<void(RegistryBatchTest&)> setUp;
    LONG flush;
    std::string path;   // the file looked at afterwards, under the root
    std::string after;  // its bytes then
    std::string said;   // on stderr
    std::function<void(RegistryBatchTest&)> check;
  };
  // With CR LF the ending after the value is one byte longer, so the expected texts cut four
  // bytes: 1, the quote, CR and LF.
  const std::string crlf = header + "\r\n\r\n" + key + "\r\n\"nbmoment\"=\"1\"\r\n";
  const std::string mine = "a file of the user's";
  // The number in the middle is a process id. Linux ids stay at or below 4194304, so 999999999
  // belongs to no live process and the file counts as abandoned.
  const std::string stale = "registry.reg.tmp-999999999-0123456789abcdef";
  const Row rows[] = {
      {"a symbolic link to a file in a dotfiles folder",
       [&](RegistryBatchTest& t) {
         std::filesystem::create_directories(t.root_ + "/dotfiles");
         WriteFile(t.root_ + "/dotfiles/registry.reg", kLog);
         // A relative target is resolved from the link's own folder, hence the step up out of it.
         ASSERT_EQ(symlink("../dotfiles/registry.reg", t.File().c_str()), 0);
       },
       ERROR_SUCCESS, "/dotfiles/registry.reg",
       std::string(kLog).substr(0, std::string(kLog).size() - 3) + "9\"\n", "",
       [](RegistryBatchTest& t) {
         struct stat info {};
         // lstat looks at the link itself; stat would follow it and report the target.
         ASSERT_EQ(lstat(t.File().c_str(), &info), 0);
         EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link was replaced";
         size_t entries = 0;
         for (const auto& e : std::filesystem::directory_iterator(t.root_ + "/dotfiles")) {
           (void)e;
           ++entries;
         }
         EXPECT_EQ(entries, 1u) << "a temporary left beside the target";
       }},
      {"a read-only file",
       [&](RegistryBatchTest& t) {
         WriteFile(t.File(), kLog);
         // The folder stays writable, so a rename could still replace the file. The commit is
         // expected to respect the file's mode and refuse.
         chmod(t.File().c_str(), 0400);
       },
       ERROR_REGISTRY_IO_FAILED, "/tipsograph/registry.reg", kLog, "read-only",
       [](RegistryBatchTest& t) {
         struct stat info {};
         ASSERT_EQ(stat(t.File().c_str(), &info), 0);
         EXPECT_EQ(info.st_mode & 0777, 0400u);
       }},
      {"a file of the user's named like a temporary, and a stale one of ours",
       [&](RegistryBatchTest& t) {
         WriteFile(t.File(), kLog);
         // Only the third of these may be removed: this name lacks the id and the hex part, and
         // the next one names a process that is still running.
         WriteFile(t.Folder() + "/registry.reg.tmp-mine", mine);
         WriteFile(t.Folder() + "/registry.reg.tmp-1-0123456789abcdef", mine);  // pid 1 lives
         WriteFile(t.Folder() + "/" + stale, "left by a killed save");
       },
       ERROR_SUCCESS, "/tipsograph/registry.reg",
       std::string(kLog).substr(0, std::string(kLog).size() - 3) + "9\"\n", "",
       [&](RegistryBatchTest& t) {
         EXPECT_EQ(ReadFile(t.Folder() + "/registry.reg.tmp-mine"), mine);
         EXPECT_EQ(ReadFile(t.Folder() + "/registry.reg.tmp-1-0123456789abcdef"), mine);
         EXPECT_FALSE(std::filesystem::exists(t.Folder() + "/" + stale));
       }},
      {"UTF-16LE with a byte-order mark, as the format's own editor writes it",
       [&](RegistryBatchTest& t) { WriteFile(t.File(), Utf16(crlf)); },
       ERROR_SUCCESS,
       "/tipsograph/registry.reg",
       Utf16(crlf.substr(0, crlf.size() - 4) + "9\"\r\n"),
       "",
       {}},
      {"CR line ends",
       [&](RegistryBatchTest& t) {
         // The value to change is not on the last line, and the last line has no line end. The
         // commit must change the one value and neither add an ending nor turn CR into LF.
         WriteFile(t.File(), header + "\r\r" + key + "\r\"nbmoment\"=\"1\"\r\"sex\"=\"0\"");
       },
       ERROR_SUCCESS,
       "/tipsograph/registry.reg",
       header + "\r\r" + key + "\r\"nbmoment\"=\"9\"\r\"sex\"=\"0\"",
       "",
       {}},
      {"UTF-8 with a byte-order mark and CR LF line ends",
       [&](RegistryBatchTest& t) { WriteFile(t.File(), "\xEF\xBB\xBF" + crlf); },
       ERROR_SUCCESS,
       "/tipsograph/registry.reg",
       "\xEF\xBB\xBF" + crlf.substr(0, crlf.size() - 4) + "9\"\r\n",
       "",
       {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Removes the files of the row before, so that a link, a mode or a stray temporary cannot
    // affect this one.
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(Folder());
    row.setUp(*this);
    // Proves that the swapped file was noticed and its encoding understood before anything is
    // written.
    ASSERT_EQ(Get(u"nbmoment"), "1");
    ASSERT_EQ(Set(u"nbmoment", u"9"), ERROR_SUCCESS);
    EXPECT_EQ(Get(u"nbmoment"), "9");
    ::testing::internal::CaptureStderr();
    // stderr is captured around the flush alone, so the text compared below comes from the commit.
    EXPECT_EQ(RegFlushKey(HKEY_CURRENT_USER), row.flush);
    std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(ReadFile(root_ + row.path), row.after);
    if (row.said.empty()) {
      EXPECT_EQ(said, "");
    } else {
      EXPECT_NE(said.find(row.said), std::string::npos) << said;
      // A message about a failed commit has to name the file concerned, not just the reason.
      EXPECT_NE(said.find(File()), std::string::npos) << said;
    }
    if (row.check) row.check(*this);
    // A change that cannot be committed stays in this process's view; it
    // is dropped here so that it does not follow into the next row.
    if (row.flush != ERROR_SUCCESS) {
      // With write permission back, the next flush can commit the pending 9 and leaves nothing
      // waiting when the folder is removed.
      chmod(File().c_str(), 0600);
      EXPECT_EQ(RegFlushKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
    }
  }
}

}  // namespace
