// The picture that --png and the screenshot tool write: a file already there
// is replaced only by the whole new picture, and when the picture cannot be
// written (a full disk, a read-only folder, a file-size limit, a device
// node) whatever was at the path stays exactly as it was and the tool exits
// 1 saying why. Neither tool leaves anything in the temporary folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/private_folder.h"
#include "support/child_process.h"
#include "support/file_state.h"
#include "support/files.h"
#include "support/small_tmpfs.h"

namespace {

namespace fs = std::filesystem;

using testsupport::ReadFile;

// Everything about the names in a folder that a writer could change.
std::map<std::string, testsupport::FileState> FolderState(const fs::path& folder) {
  return testsupport::FolderState(folder, testsupport::AccessTime::Ignored);
}

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The process's umask, read without changing it.
mode_t Umask() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("Umask:", 0) == 0) return mode_t(std::stoul(line.substr(6), nullptr, 8));
  }
  ADD_FAILURE() << "no Umask line in /proc/self/status";
  return 0;
}

// A picture of the kind the tools write, smaller than the new one: a writer
// that cut it short before writing would run out of room on a full disk.
std::string OldPicture() {
  std::string bytes = "\x89PNG\r\n\x1a\n";
  for (int i = 0; i < 60; ++i) bytes += "an older evening ";
  return bytes;
}

// The tools as a user runs them, each with a temporary folder of its own.
class PictureTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directory(temporary()); }

  fs::path temporary() const { return root_ / "tmp"; }

  // --png with a log of the options, or the screenshot tool.
  testsupport::ChildOutcome Picture(bool report, const fs::path& output,
                                    std::function<bool()> prepare = {}) {
    testsupport::ChildRequest request;
    request.program = report ? REPORT_TOOL : SCREENSHOT_TOOL;
    request.args = {output.string()};
    if (report) {
      request.args = {"--log", "600/30/0", "--weight", "70",
                      "--sex", "man",      "--png",    output.string()};
    }
    request.env["TMPDIR"] = temporary().string();
    request.prepare = std::move(prepare);
    return testsupport::RunChild(request);
  }

  testsupport::PrivateFolder folder_{"tipsograph-picture-test"};
  const fs::path root_ = folder_.path();
};

TEST_F(PictureTest, ANewPictureReplacesTheOldOneWholeAndALinkStaysALink) {
  const fs::path pictures = root_ / "pictures";
  const fs::path elsewhere = root_ / "elsewhere";
  fs::create_directory(pictures);
  fs::create_directory(elsewhere);
  const fs::path old = pictures / "evening.png";
  std::ofstream(old, std::ios::binary) << OldPicture();
  ASSERT_EQ(chmod(old.c_str(), 0640), 0);
  fs::create_symlink("../pictures/evening.png", elsewhere / "link.png");
  struct stat before {};
  ASSERT_EQ(stat(old.c_str(), &before), 0);

  testsupport::ChildOutcome outcome = Picture(true, elsewhere / "link.png");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(fs::read_symlink(elsewhere / "link.png"), "../pictures/evening.png");
  EXPECT_EQ(Names(elsewhere), std::vector<std::string>{"link.png"});
  EXPECT_EQ(Names(pictures), std::vector<std::string>{"evening.png"});  // no temporary left
  const std::string picture = ReadFile(old);
  EXPECT_EQ(picture.substr(0, 8), "\x89PNG\r\n\x1a\n");
  EXPECT_NE(picture, OldPicture());
  struct stat after {};
  ASSERT_EQ(stat(old.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino) << "written over in place, not replaced";
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_TRUE(fs::is_empty(temporary())) << Names(temporary())[0];

  // A new picture of the screenshot tool, with the permissions any new file
  // gets.
  const mode_t mask = Umask();
  testsupport::ChildOutcome shot = Picture(false, pictures / "first.png");
  ASSERT_EQ(shot.status, 0) << shot.err;
  EXPECT_EQ(Names(pictures), (std::vector<std::string>{"evening.png", "first.png"}));
  EXPECT_EQ(ReadFile(pictures / "first.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
  struct stat made {};
  ASSERT_EQ(stat((pictures / "first.png").c_str(), &made), 0);
  EXPECT_EQ(made.st_mode & 07777, 0666u & ~mask);
  EXPECT_TRUE(fs::is_empty(temporary())) << Names(temporary())[0];
}

// What stands in the way of the picture, and what the tool then says.
enum class Obstacle { kFullDisk, kReadOnlyFolder, kFileSizeLimit, kDeviceNode, kLinkToDeviceNode };

struct Case {
  const char* name;
  bool report;  // else the screenshot tool
  Obstacle obstacle;
  const char* says;
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

class PictureFailureTest : public PictureTest, public ::testing::WithParamInterface<Case> {};

TEST_P(PictureFailureTest, WhatWasThereStaysAsItWas) {
  const Case& c = GetParam();
  const fs::path pictures = root_ / "pictures";
  fs::create_directory(pictures);
  fs::path output = pictures / "evening.png";
  std::unique_ptr<testsupport::SmallTmpfs> mount;
  fs::path seen = pictures;  // where the test looks at the folder
  std::function<bool()> prepare;

  switch (c.obstacle) {
    case Obstacle::kFullDisk:
    case Obstacle::kReadOnlyFolder: {
      mount = std::make_unique<testsupport::SmallTmpfs>();
      if (std::string why = mount->Make(pictures, 64); !why.empty()) {
        GTEST_SKIP() << "no tmpfs of the test's own here (" << why << ")";
      }
      seen = mount->Outside(pictures);
      output = seen / "evening.png";
      std::ofstream(output, std::ios::binary) << OldPicture();
      if (c.obstacle == Obstacle::kReadOnlyFolder) {
        ASSERT_TRUE(mount->MakeReadOnly());
      } else {
        // Fill what is left, to the last byte.
        int fd = open((seen / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        const std::string chunk(4096, 'x');
        while (write(fd, chunk.data(), chunk.size()) > 0) {
        }
        while (write(fd, chunk.data(), 1) > 0) {
        }
        EXPECT_EQ(errno, ENOSPC);
        close(fd);
      }
      break;
    }
    case Obstacle::kFileSizeLimit:
      std::ofstream(output, std::ios::binary) << OldPicture();
      prepare = [] {
        const rlimit limit{1024, 1024};
        return setrlimit(RLIMIT_FSIZE, &limit) == 0;
      };
      break;
    case Obstacle::kDeviceNode:
    case Obstacle::kLinkToDeviceNode:
      // The system's full device: every write to it fails with ENOSPC.
      if (mknod((pictures / "full").c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) {
        GTEST_SKIP() << "cannot make a device node here (" << std::strerror(errno)
                     << "); making one needs root";
      }
      // A folder on a file system mounted without devices refuses to open it.
      if (int fd = open((pictures / "full").c_str(), O_WRONLY | O_CLOEXEC); fd < 0) {
        GTEST_SKIP() << "the device node cannot be opened here (" << std::strerror(errno) << ")";
      } else {
        close(fd);
      }
      output = pictures / "full";
      if (c.obstacle == Obstacle::kLinkToDeviceNode) {
        fs::create_symlink("full", pictures / "evening.png");
        output = pictures / "evening.png";
      }
      break;
  }
  const auto before = FolderState(seen);

  testsupport::ChildOutcome outcome = Picture(c.report, output, prepare);
  EXPECT_EQ(outcome.status, 1) << "signal " << outcome.signal << "\n" << outcome.err;
  const std::string tool = c.report ? "tipsograph-report" : "screenshot";
  EXPECT_NE(outcome.err.find(tool + ": could not write " + output.string() + ": " + c.says),
            std::string::npos)
      << outcome.err;
  EXPECT_TRUE(FolderState(seen) == before) << "now: " << ::testing::PrintToString(Names(seen));
  EXPECT_TRUE(fs::is_empty(temporary())) << Names(temporary())[0];
}

INSTANTIATE_TEST_SUITE_P(
    Obstacles, PictureFailureTest,
    ::testing::Values(
        Case{"ReportOnAFullDisk", true, Obstacle::kFullDisk, "No space left on device"},
        Case{"ScreenshotOnAFullDisk", false, Obstacle::kFullDisk, "No space left on device"},
        Case{"ReportInAReadOnlyFolder", true, Obstacle::kReadOnlyFolder, "Read-only file system"},
        Case{"ReportUnderAFileSizeLimit", true, Obstacle::kFileSizeLimit, "File too large"},
        Case{"ScreenshotUnderAFileSizeLimit", false, Obstacle::kFileSizeLimit, "File too large"},
        Case{"ReportToADeviceNode", true, Obstacle::kDeviceNode, "No space left on device"},
        Case{"ScreenshotToADeviceNode", false, Obstacle::kDeviceNode, "No space left on device"},
        Case{"ReportToALinkToADeviceNode", true, Obstacle::kLinkToDeviceNode,
             "No space left on device"}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

}  // namespace
