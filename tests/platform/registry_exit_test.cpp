// The exit save under interruption: a second program saves a drink log the
// way the program's exit does (value after value, once its window is gone),
// and each run interrupts it in another way. Whatever happens, the file is
// afterwards exactly the old log or exactly a new one.
#include <windows.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/files.h"
#include "support/private_folder.h"
#include "support/small_tmpfs.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kEntries = 16;

// Every run starts a program; under a sanitizer a start costs many times
// as much, and fewer runs cover the sweep (the plain build runs them all).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kRunScale = 5;
#else
constexpr int kRunScale = 1;
#endif

// The file a run of the helper with this tag saves over a file made by
// LogText: the same lines, each value replaced where it stands.
std::string LogText(const std::string& tag, const std::string& padding = "") {
  std::string text = "Windows Registry Editor Version 5.00\n\n";
  if (!padding.empty()) text += "; " + padding + "\n";
  text += "[HKEY_CURRENT_USER\\Software\\Morvel\\Tipsograph]\n";
  text += "\"nbmoment\"=\"" + std::to_string(kEntries) + "\"\n";
  for (int i = 0; i < kEntries; ++i) {
    text += "\"data_" + std::to_string(i) + "\"=\"" + tag + "/" + std::to_string(i) + "\"\n";
  }
  text += "\"weight\"=\"" + tag + "/w\"\n";
  text += "\"sex\"=\"" + tag + "/s\"\n\n";
  text += "[HKEY_CURRENT_USER\\Software\\Other]\n\"untouched\"=\"yes\"\n";
  return text;
}

using testsupport::ReadFile;
using testsupport::WriteFile;

// What a child does between fork and exec; async-signal-safe calls only.
using BeforeExec = std::function<void()>;

// The registry helper as a child whose lines the test reads: with these
// arguments, these "NAME=value" settings in its environment, its stderr in
// a file and a preparation before it starts.
testsupport::ChildRequest HelperRequest(const std::vector<std::string>& arguments,
                                        const std::vector<std::string>& environment,
                                        const std::string& stderrPath, const BeforeExec& before) {
  testsupport::ChildRequest request;
  request.program = TIPSOGRAPH_REGISTRY_HELPER;
  request.args = arguments;
  for (const std::string& setting : environment) {
    const size_t equals = setting.find('=');
    request.env[setting.substr(0, equals)] = setting.substr(equals + 1);
  }
  request.errorsFile = stderrPath;
  if (before) {
    request.prepare = [before] {
      before();
      return true;
    };
  }
  return request;
}

class Helper : public testsupport::LineChild {
 public:
  Helper(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
         const std::string& stderrPath, const BeforeExec& before = {})
      : LineChild(HelperRequest(arguments, environment, stderrPath, before)) {}
};

class ExitSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int copy = 0; copy < 3; ++copy) {
      std::string runtime = Runtime(copy);
      ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    }
    SetConfig(root_ + "/config");
  }
  void SetConfig(const std::string& config) {
    config_ = config;
    std::filesystem::create_directories(config_ + "/tipsograph");
    chmod((config_ + "/tipsograph").c_str(), 0700);
  }
  std::string Runtime(int copy) const { return root_ + "/runtime" + std::to_string(copy); }
  std::string Folder() const { return config_ + "/tipsograph"; }
  std::string File() const { return Folder() + "/registry.reg"; }
  std::string ErrPath(int copy = 0) const { return root_ + "/stderr" + std::to_string(copy); }

  void PutOld(const std::string& text) const {
    std::string temporary = Folder() + "/edit";
    WriteFile(temporary, text);
    chmod(temporary.c_str(), 0600);
    ASSERT_EQ(rename(temporary.c_str(), File().c_str()), 0);
  }

  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Folder())) {
      std::string name = entry.path().filename().string();
      if (name != "registry.reg" && name != "registry.reg.lock") names.push_back(name);
    }
    return names;
  }

  std::unique_ptr<Helper> Start(const std::string& tag, int copy = 0,
                                const BeforeExec& before = {}) const {
    auto helper = std::make_unique<Helper>(
        std::vector<std::string>{"exit-save", tag, std::to_string(kEntries)},
        std::vector<std::string>{"XDG_CONFIG_HOME=" + config_, "XDG_RUNTIME_DIR=" + Runtime(copy)},
        ErrPath(copy), before);
    return helper;
  }

  // One uninterrupted exit: how long it takes from the close request on.
  Clock::duration CalibrateExit(const std::string& tag) {
    PutOld(LogText("old-log"));
    auto helper = Start(tag);
    EXPECT_EQ(helper->ReadLine(), "ready");
    auto start = Clock::now();
    kill(helper->Pid(), SIGTERM);
    int status = helper->Wait();
    auto took = Clock::now() - start;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(ReadFile(File()), LogText(tag));
    return took;
  }

  testsupport::PrivateFolder folder_{"registry-exit"};
  const std::string root_ = folder_.str();
  std::string config_;
};

// The first SIGTERM starts the normal exit; the second comes at points swept
// over the time the exit takes, or is a SIGKILL at such a point.
void SweepSecondSignal(ExitSaveTest* test, int second, int runs,
                       const std::function<Clock::duration()>& calibrate,
                       const std::function<void(const std::string&)>& putOld,
                       const std::function<std::unique_ptr<Helper>()>& start,
                       const std::function<std::string()>& readFile,
                       const std::function<std::vector<std::string>()>& entries) {
  (void)test;
  Clock::duration exit = calibrate();
  auto span = std::chrono::duration_cast<std::chrono::microseconds>(exit).count() * 3 / 2 + 1000;
  const std::string oldText = LogText("old-log");
  const std::string newText = LogText("new-log");
  int sawOld = 0, sawNew = 0;
  for (int run = 0; run < runs; ++run) {
    putOld(oldText);
    auto helper = start();
    ASSERT_EQ(helper->ReadLine(), "ready") << "run " << run;
    kill(helper->Pid(), SIGTERM);
    usleep(static_cast<useconds_t>(span * run / runs));
    kill(helper->Pid(), second);
    int status = helper->Wait();
    ASSERT_NE(status, -1) << "run " << run << ": the helper hangs";
    std::string now = readFile();
    bool isOld = now == oldText;
    bool isNew = now == newText;
    sawOld += isOld;
    sawNew += isNew;
    ASSERT_TRUE(isOld || isNew) << "run " << run << " of " << runs << ", second signal after "
                                << span * run / runs << " us, a mixed file:\n"
                                << now;
    if (second != SIGKILL) {
      // The second signal waited for the save.
      ASSERT_TRUE(isNew) << "run " << run << ": the old log is still there";
      ASSERT_TRUE(entries().empty()) << "run " << run << ": " << entries()[0] << " left behind";
    }
  }
  std::printf("second signal %d over %lld us: %d old, %d new\n", second,
              static_cast<long long>(span), sawOld, sawNew);
}

TEST_F(ExitSaveTest, ASecondSignalDuringTheExitWaitsForTheSave) {
  for (int second : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE("second signal " + std::to_string(second));
    SweepSecondSignal(
        this, second, (second == SIGTERM ? 120 : 40) / kRunScale,
        [&] { return CalibrateExit("new-log"); }, [&](const std::string& text) { PutOld(text); },
        [&] { return Start("new-log"); }, [&] { return ReadFile(File()); },
        [&] { return Entries(); });
  }
}

TEST_F(ExitSaveTest, SigkillAtAnyPointOfTheExitLeavesOneWholeLog) {
  SweepSecondSignal(
      this, SIGKILL, 120 / kRunScale, [&] { return CalibrateExit("new-log"); },
      [&](const std::string& text) { PutOld(text); }, [&] { return Start("new-log"); },
      [&] { return ReadFile(File()); }, [&] { return Entries(); });
}

// The file may grow only so far: the save that would pass the limit fails
// whole, and the program still ends normally.
TEST_F(ExitSaveTest, AFileSizeLimitFailsTheSaveWholeAndTheProgramEndsNormally) {
  const std::string oldText = LogText("o");
  const std::string newText = LogText("a-longer-log");
  ASSERT_LT(oldText.size(), newText.size());
  for (int level = 0; level <= 8; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    rlim_t limit = oldText.size() + (newText.size() - oldText.size()) * level / 9;
    PutOld(oldText);
    auto helper = Start("a-longer-log", 0, [limit] {
      struct rlimit bound {
        limit, limit
      };
      setrlimit(RLIMIT_FSIZE, &bound);
    });
    ASSERT_EQ(helper->ReadLine(), "ready");
    kill(helper->Pid(), SIGTERM);
    int status = helper->Wait();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "status " << status << (WIFSIGNALED(status) ? " (signal)" : "");
    EXPECT_EQ(ReadFile(File()), oldText);
    EXPECT_TRUE(Entries().empty()) << Entries()[0];
    std::string said = ReadFile(ErrPath());
    EXPECT_NE(said.find("cannot save " + File()), std::string::npos) << said;
    EXPECT_NE(said.find("File too large"), std::string::npos) << said;
  }
}

// Copies that end at the same moment: the last to save wins whole.
TEST_F(ExitSaveTest, ThreeCopiesEndingTogetherLeaveOneCopysLog) {
  const std::string tags[] = {"copy-1", "copy-2", "copy-3"};
  for (int run = 0; run < 40 / kRunScale; ++run) {
    PutOld(LogText("old-ab"));
    std::vector<std::unique_ptr<Helper>> copies;
    for (int copy = 0; copy < 3; ++copy) copies.push_back(Start(tags[copy], copy));
    for (auto& copy : copies) ASSERT_EQ(copy->ReadLine(), "ready");
    for (auto& copy : copies) kill(copy->Pid(), SIGTERM);
    for (auto& copy : copies) {
      int status = copy->Wait();
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    std::string now = ReadFile(File());
    bool whole = false;
    for (const std::string& tag : tags) whole |= now == LogText(tag);
    ASSERT_TRUE(whole) << "run " << run << ", a mixed file:\n" << now;
  }
}

// The exit save replaces the file once, not once per value.
TEST_F(ExitSaveTest, TheExitSaveIsOneReplacementOfTheFile) {
  PutOld(LogText("old-log"));
  int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, Folder().c_str(), IN_MOVED_TO | IN_CLOSE_WRITE), 0);
  auto helper = Start("new-log");
  ASSERT_EQ(helper->ReadLine(), "ready");
  kill(helper->Pid(), SIGTERM);
  int status = helper->Wait();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  int replaced = 0;
  alignas(inotify_event) char events[16384];
  for (ssize_t n; (n = read(watch, events, sizeof events)) > 0;) {
    for (char* p = events; p < events + n;) {
      auto* event = reinterpret_cast<inotify_event*>(p);
      if ((event->mask & IN_MOVED_TO) && event->len > 0 &&
          std::strcmp(event->name, "registry.reg") == 0) {
        ++replaced;
      }
      p += sizeof(inotify_event) + event->len;
    }
  }
  close(watch);
  EXPECT_EQ(replaced, 1);
  EXPECT_EQ(ReadFile(File()), LogText("new-log"));
}

// Whether process pid comes to wait for a file lock (the kernel lists a
// waiter as "->" in /proc/locks) within a patience far beyond any start.
bool WaitsForALock(pid_t pid) {
  const std::string mark = " " + std::to_string(pid) + " ";
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  while (Clock::now() < deadline) {
    std::istringstream locks(ReadFile("/proc/locks"));
    for (std::string line; std::getline(locks, line);) {
      if (line.find("->") != std::string::npos && line.find(mark) != std::string::npos) return true;
    }
    usleep(1000);
  }
  return false;
}

// The helper's run of one command with the fixture's folders, as another
// process of the user's.
std::unique_ptr<Helper> StartCommand(const std::string& config,
                                     const std::vector<std::string>& arguments,
                                     const std::string& errPath) {
  return std::make_unique<Helper>(arguments, std::vector<std::string>{"XDG_CONFIG_HOME=" + config},
                                  errPath);
}

// A save that a writer was killed in the middle of leaves its temporary
// beside the file. The next start that looks at the file removes it, under
// the registry's lock, even when it saves nothing; a living writer's
// temporary and the user's own files named like one stay.
TEST_F(ExitSaveTest, AStartRemovesADeadWritersTemporaryUnderTheLock) {
  PutOld(LogText("old-log"));
  const std::string dead = Folder() + "/registry.reg.tmp-999999999-0123456789abcdef";
  const std::string living = Folder() + "/registry.reg.tmp-1-0123456789abcdef";  // pid 1 lives
  const std::string mine = Folder() + "/registry.reg.tmp-mine";
  for (const std::string& path : {dead, living, mine}) WriteFile(path, "half a save");

  // Another writer holds the lock: the temporary is not touched meanwhile.
  int lock = open((File() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);
  auto reader = StartCommand(config_, {"get", "nbmoment"}, ErrPath());
  ASSERT_TRUE(WaitsForALock(reader->Pid())) << "the reader never waited for the lock";
  EXPECT_TRUE(std::filesystem::exists(dead)) << "removed while another writer held the lock";
  close(lock);

  EXPECT_EQ(reader->ReadLine(), std::to_string(kEntries));
  int status = reader->Wait();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_FALSE(std::filesystem::exists(dead));
  EXPECT_TRUE(std::filesystem::exists(living));
  EXPECT_TRUE(std::filesystem::exists(mine));
  EXPECT_EQ(ReadFile(File()), LogText("old-log"));
}

// A file in the user's folder that the user may not write (another user's,
// mode 0644: its owner may write it) is not replaced by a file of the
// user's: the save fails and says why, the file stays as it was.
TEST_F(ExitSaveTest, AFileThisUserMayNotWriteIsNotReplaced) {
  if (geteuid() != 0) GTEST_SKIP() << "a file of another user's in a folder of ours needs root";
  // A user with no account and of this process alone: nothing of theirs
  // exists, and the trees that run this test side by side never share one.
  const uid_t user = uid_t(1u << 30) + uid_t(getpid());
  // The user must reach the test's folders and the helper it runs.
  for (const std::filesystem::path& start :
       {std::filesystem::path(root_), std::filesystem::path(TIPSOGRAPH_REGISTRY_HELPER)}) {
    for (std::filesystem::path up = start; up != up.parent_path(); up = up.parent_path()) {
      struct stat info {};
      if (stat(up.parent_path().c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0)
        GTEST_SKIP() << up.parent_path() << " cannot be entered by another user";
    }
  }
  PutOld(LogText("old-log"));
  ASSERT_EQ(chmod(File().c_str(), 0644), 0);  // root's, as PutOld made it
  // The user's own runtime and temporary folders, inside the test's: what
  // the saver makes for itself stays there.
  const std::string own = root_ + "/user";
  ASSERT_EQ(mkdir(own.c_str(), 0700), 0);
  for (const std::string& folder : {root_, config_, Folder(), own})
    ASSERT_EQ(chown(folder.c_str(), user, user), 0);
  auto saver = std::make_unique<Helper>(
      std::vector<std::string>{"start-save"},
      std::vector<std::string>{"XDG_CONFIG_HOME=" + config_, "XDG_RUNTIME_DIR=" + own,
                               "TMPDIR=" + own},
      ErrPath(), [user] {
        if (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0) _exit(126);
      });
  EXPECT_EQ(saver->ReadLine(), std::to_string(kEntries));
  EXPECT_EQ(saver->ReadLine(), "saved " + std::to_string(ERROR_REGISTRY_IO_FAILED));
  int status = saver->Wait();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  struct stat info {};
  ASSERT_EQ(stat(File().c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 0u) << "replaced by a file of the user's";
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  EXPECT_EQ(ReadFile(File()), LogText("old-log"));
  std::string said = ReadFile(ErrPath());
  EXPECT_NE(said.find("read-only"), std::string::npos) << said;
  EXPECT_NE(said.find(File()), std::string::npos) << said;
}

// A tmpfs of its own, filled so that only so many pages are left when the
// exit saves.
class FullDiskTest : public ExitSaveTest {
 protected:
  void SetUp() override {
    ExitSaveTest::SetUp();
    const std::string mount = root_ + "/small";
    ASSERT_EQ(mkdir(mount.c_str(), 0700), 0);
    if (std::string why = tmpfs_.Make(mount, 64); !why.empty()) {
      GTEST_SKIP() << "no tmpfs of its own can be mounted here (" << why << ")";
    }
    inside_ = tmpfs_.Outside(mount).string();
    SetConfig(inside_ + "/config");
  }
  // Fills the tmpfs, then frees free bytes of it.
  void Fill(size_t free) {
    std::string filler = inside_ + "/filler";
    int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    std::string block(4096, 'f');
    off_t size = 0;
    for (;;) {
      ssize_t n = write(fd, block.data(), block.size());
      if (n <= 0) break;
      size += n;
    }
    ASSERT_EQ(ftruncate(fd, size > off_t(free) ? size - off_t(free) : 0), 0);
    close(fd);
  }

  testsupport::SmallTmpfs tmpfs_;
  std::string inside_;  // the tmpfs, as the test and the helper reach it
};

TEST_F(FullDiskTest, AFullDiskFailsTheSaveWholeAndTheProgramEndsNormally) {
  // The old file fits in one page and the new one needs two, so a save of
  // value after value fills the disk part-way through.
  const std::string oldText = LogText("o", std::string(3560, '.'));
  const std::string newText = LogText("a-longer-log", std::string(3560, '.'));
  ASSERT_LT(oldText.size(), 4096u);
  ASSERT_GT(newText.size(), 4096u);
  for (size_t pages = 0; pages <= 3; ++pages) {
    SCOPED_TRACE(std::to_string(pages) + " pages free");
    std::filesystem::remove(inside_ + "/filler");
    PutOld(oldText);
    for (const std::string& name : Entries()) std::filesystem::remove(Folder() + "/" + name);
    Fill(pages * 4096);
    auto helper = Start("a-longer-log");
    ASSERT_EQ(helper->ReadLine(), "ready");
    kill(helper->Pid(), SIGTERM);
    int status = helper->Wait();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::string now = ReadFile(File());
    ASSERT_TRUE(now == oldText || now == newText) << "a mixed file:\n" << now;
    EXPECT_TRUE(Entries().empty()) << Entries()[0];
    if (now == oldText) {
      std::string said = ReadFile(ErrPath());
      EXPECT_NE(said.find("No space left on device"), std::string::npos) << said;
    }
  }
}

}  // namespace
