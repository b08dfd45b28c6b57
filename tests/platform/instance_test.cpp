// Single instance across processes: a second process finds the first's
// window through the user's runtime folder and brings it to the front.
#include <platform/shell_state.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <dirent.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "helpers/child_process.h"
#include "support/private_folder.h"
#include "support/scoped_env.h"

namespace {

using test_child::Child;
using test_child::Stderr;

// The names in a folder, "." and ".." left out.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* e = readdir(dir))
      if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    closedir(dir);
  }
  return names;
}

// A connection to the socket at path; -1 when none could be made.
int ConnectTo(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return -1;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  timeval limit{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Whether the other end closes fd within timeoutMs, sending nothing.
bool DroppedWithin(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) <= 0) return false;
  char byte = 0;
  return recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
}

// Each test gets its own runtime folder, made now and removed after.
class Instance : public testing::Test {
 protected:
  void SetUp() override {
    platform::shell::ResetForTesting();
    runtimeDir_.emplace("XDG_RUNTIME_DIR", runtime_);
  }
  void TearDown() override {
    platform::shell::ResetForTesting();
    runtimeDir_.reset();
  }

  std::string Folder() const { return runtime_ + "/tipsograph"; }

  int Entries() const { return int(Names(Folder()).size()); }

  // The path of the one entry in the folder.
  std::string EntryPath() const {
    std::vector<std::string> names = Names(Folder());
    return names.size() == 1 ? Folder() + "/" + names[0] : "";
  }

  static HWND MakeWindow(const WCHAR* className, const WCHAR* title) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Recording;
    wc.lpszClassName = className;
    RegisterClassW(&wc);
    return CreateWindowExW(0, className, title, WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
  }
  static LRESULT CALLBACK Recording(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ACTIVATE) activations_.push_back(LOWORD(wParam));
    return DefWindowProcW(window, message, wParam, lParam);
  }
  static inline std::vector<int> activations_;

  testsupport::PrivateFolder folder_{"instance"};
  const std::string runtime_ = folder_.str();
  std::optional<testsupport::ScopedEnv> runtimeDir_;
};

TEST_F(Instance, SecondProcessFindsTheWindowAndBringsItToTheFront) {
  Child first({"window", "Tipsograph WndCls", "Tipsograph", "minimize"});
  // shown: the foreground; minimized: gave it up
  ASSERT_EQ(first.ReadLine(), "activate 1");
  ASSERT_EQ(first.ReadLine(), "activate 0");
  ASSERT_EQ(first.ReadLine(), "ready");

  EXPECT_EQ(FindWindowW(u"Tipsograph WndCls", u"Other"), nullptr);
  HWND found = FindWindowW(u"Tipsograph WndCls", u"Tipsograph");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(FindWindowW(u"tipsograph wndcls", nullptr), found);  // same handle again
  EXPECT_TRUE(IsWindow(found));
  // the program's way of bringing it up: the handle with its lowest bit set
  EXPECT_TRUE(SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(found) | 1)));
  EXPECT_EQ(first.ReadLine(), "activate 1");
  // remote handles are not local windows
  EXPECT_FALSE(PostMessageW(found, WM_USER, 0, 0));

  // The folder is the user's alone.
  struct stat st {};
  ASSERT_EQ(lstat(Folder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, geteuid());
}

TEST_F(Instance, AnotherProcessFindsOursAndOursIsActivatedOnItsThread) {
  HWND mine = MakeWindow(u"Served", u"Served title");
  ASSERT_NE(mine, nullptr);
  ShowWindow(mine, SW_MINIMIZE);
  activations_.clear();
  Child finder({"find", "Served", "Served title"});
  EXPECT_EQ(finder.ReadLine(), "found");
  EXPECT_EQ(finder.ReadLine(), "activated 1");
  // the request waits in this thread's queue and is carried out by the peek
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 10000, QS_ALLINPUT, 0), WAIT_OBJECT_0);
  MSG message;
  EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(activations_, std::vector<int>{WA_ACTIVE});
  EXPECT_EQ(GetForegroundWindow(), mine);

  // destroyed: unpublished at once
  DestroyWindow(mine);
  EXPECT_EQ(Entries(), 0);
  Child late({"find", "Served", "Served title"});
  EXPECT_EQ(late.ReadLine(), "none");
}

TEST_F(Instance, CrashedProcessIsNotFoundAndItsEntryIsCleaned) {
  Child crashed({"window", "Crashed", "Crashed"});
  ASSERT_TRUE(crashed.Expect("ready"));
  ASSERT_EQ(Entries(), 1);
  kill(crashed.Pid(), SIGKILL);
  crashed.Wait();
  EXPECT_EQ(Entries(), 1);  // nobody took it away
  EXPECT_EQ(FindWindowW(u"Crashed", nullptr), nullptr);
  EXPECT_EQ(Entries(), 0);
}

TEST_F(Instance, PeersOfAnotherUserAreRefusedOnBothEnds) {
  const uint32_t someoneElse = geteuid() + 1;

  // As the finder: the window's owner does not look like us.
  Child owner({"window", "Owned", "Owned"});
  ASSERT_TRUE(owner.Expect("ready"));
  platform::shell::SetTrustedUidForTesting(someoneElse);
  EXPECT_EQ(FindWindowW(u"Owned", nullptr), nullptr);
  EXPECT_EQ(Entries(), 1);  // refused, not stale: left in place
  platform::shell::ClearTrustedUidForTesting();
  EXPECT_NE(FindWindowW(u"Owned", nullptr), nullptr);

  // As the owner: the finder does not look like us, and gets no answer.
  HWND mine = MakeWindow(u"Guarded", u"Guarded");
  ASSERT_NE(mine, nullptr);
  platform::shell::SetTrustedUidForTesting(someoneElse);
  {
    Child finder({"find", "Guarded", "Guarded"});
    EXPECT_EQ(finder.ReadLine(), "none");
  }
  platform::shell::ClearTrustedUidForTesting();
  Child finder({"find", "Guarded", "Guarded"});
  EXPECT_EQ(finder.ReadLine(), "found");
}

TEST_F(Instance, SilentPeersNeitherHideTheWindowNorStayConnected) {
  Child first({"window", "Crowded", "Crowded"});
  ASSERT_TRUE(first.Expect("ready"));
  const std::string entry = EntryPath();
  ASSERT_FALSE(entry.empty());
  for (int peers : {50, 200}) {  // 200: more than the listener serves at once
    SCOPED_TRACE(peers);
    std::vector<int> silent;
    for (int i = 0; i < peers; ++i) {
      int fd = ConnectTo(entry);
      ASSERT_GE(fd, 0) << "connection " << i;
      silent.push_back(fd);
    }
    // The finder's whole exchange has a one-second deadline: found at all
    // is found within it, while every silent peer still waits for its own.
    EXPECT_NE(FindWindowW(u"Crowded", u"Crowded"), nullptr);
    for (int fd : silent) {
      EXPECT_TRUE(DroppedWithin(fd, 10000));
      close(fd);
    }
  }
}

// Entries of the same user that take connections and never answer (a
// process stopped, or hung): the whole search has one deadline, whatever
// their number, and a window that answers behind them is still found.
TEST_F(Instance, SilentEntriesCostTheSearchOneDeadlineAndHideNoWindow) {
  ASSERT_EQ(mkdir(Folder().c_str(), 0700), 0);
  std::vector<int> silent;
  for (int i = 0; i < 20; ++i) {
    // "0-..." sorts before any process's entry
    const std::string path = Folder() + "/0-" + std::to_string(1000 + i);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(fd, 8), 0);
    silent.push_back(fd);
  }
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(FindWindowW(u"Nobody", u"Nobody"), nullptr);
  auto took = std::chrono::steady_clock::now() - start;
  // one deadline of a second, not one per entry (20 s); the bound leaves a
  // loaded machine all the time it may take beyond the one deadline
  EXPECT_LT(took, std::chrono::seconds(10));

  Child first({"window", "Behind", "Behind"});
  ASSERT_TRUE(first.Expect("ready"));
  EXPECT_NE(FindWindowW(u"Behind", u"Behind"), nullptr);
  for (int fd : silent) close(fd);
}

TEST_F(Instance, DrippingPeerIsDroppedAtItsDeadline) {
  Child first({"window", "Dripped", "Dripped"});
  ASSERT_TRUE(first.Expect("ready"));
  int fd = ConnectTo(EntryPath());
  ASSERT_GE(fd, 0);
  // A well-formed query with a 200-unit class name, a byte every 100 ms:
  // whole, it would take 40 s.
  std::string request(1, 'Q');
  const uint32_t units = 200;
  request.append(reinterpret_cast<const char*>(&units), sizeof units);
  request.append(units * 2, 'x');
  bool dropped = false;
  bool found = false;
  for (size_t i = 0; i < 100 && !dropped; ++i) {
    dropped = send(fd, &request[i], 1, MSG_NOSIGNAL) != 1 || DroppedWithin(fd, 100);
    if (i == 2) found = FindWindowW(u"Dripped", u"Dripped") != nullptr;
  }
  EXPECT_TRUE(found) << "the dripping peer held the listener";
  EXPECT_TRUE(dropped) << "still connected after 10 s";
  close(fd);
}

TEST_F(Instance, RuntimePathTooLongForASocketAddressStillWorks) {
  std::string runtime = runtime_ + "/";
  ASSERT_LT(runtime.size(), 90u);
  runtime.append(100 - runtime.size(), 'r');
  ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);

  Child first({"window", "Far away", "Far away", "minimize"});
  ASSERT_EQ(first.ReadLine(), "activate 1");
  ASSERT_EQ(first.ReadLine(), "activate 0");
  ASSERT_EQ(first.ReadLine(), "ready");
  // published where it belongs, at a path no socket address can hold
  const std::string folder = runtime + "/tipsograph";
  std::vector<std::string> names = Names(folder);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_GT((folder + "/" + names[0]).size(), sizeof(sockaddr_un::sun_path));

  HWND found = FindWindowW(u"Far away", u"Far away");
  ASSERT_NE(found, nullptr);
  EXPECT_TRUE(SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(found) | 1)));
  EXPECT_EQ(first.ReadLine(), "activate 1");

  // and a stale entry there is cleaned as anywhere
  kill(first.Pid(), SIGKILL);
  first.Wait();
  EXPECT_EQ(FindWindowW(u"Far away", nullptr), nullptr);
  EXPECT_TRUE(Names(folder).empty());
}

// The fallback folder "<TMPDIR>/tipsograph-<uid>", with no runtime folder.
class Fallback : public Instance {
 protected:
  void SetUp() override {
    Instance::SetUp();
    unsetenv("XDG_RUNTIME_DIR");
    const char* old = std::getenv("TMPDIR");
    hadTmp_ = old != nullptr;
    if (hadTmp_) oldTmp_ = old;
    base_ = runtime_ + "/tmp";
    ASSERT_EQ(mkdir(base_.c_str(), 0700), 0);
    setenv("TMPDIR", base_.c_str(), 1);
    path_ = base_ + "/tipsograph-" + std::to_string(geteuid());
  }
  void TearDown() override {
    if (hadTmp_) {
      setenv("TMPDIR", oldTmp_.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
    Instance::TearDown();
  }

  // A window of another process runs with single instance off, and it
  // says so on stderr, with the reason; the folder holds nothing of it.
  void ExpectOff(const std::string& why) {
    const std::string said = "tipsograph: single instance is off: " + path_ + " " + why;
    Child alone({"window", "Alone", "Alone"}, Stderr::WithStdout);
    bool told = false;
    std::string line;
    for (line = alone.ReadLine(); !line.empty() && line != "ready"; line = alone.ReadLine())
      told = told || line == said;
    EXPECT_EQ(line, "ready") << "the program did not run";
    EXPECT_TRUE(told) << "expected: " << said;
    EXPECT_EQ(FindWindowW(u"Alone", u"Alone"), nullptr);
    struct stat st {};
    if (lstat(path_.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      EXPECT_TRUE(Names(path_).empty());
    }
  }

  std::string base_;
  std::string path_;
  std::string oldTmp_;
  bool hadTmp_ = false;
};

TEST_F(Fallback, AMissingFolderIsMadePrivateAndUsed) {
  mode_t old = umask(0277);  // would leave the folder without write access
  Child first({"window", "Fallen back", "Fallen back"});
  umask(old);
  ASSERT_TRUE(first.Expect("ready"));
  struct stat st {};
  ASSERT_EQ(lstat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_NE(FindWindowW(u"Fallen back", u"Fallen back"), nullptr);
}

TEST_F(Fallback, AFolderNotPrivatelyOursTurnsSingleInstanceOffAndSaysWhy) {
  struct Case {
    const char* name;
    void (*prepare)(const std::string& path);
    const char* why;
  };
  const Case cases[] = {
      {"open to all",
       [](const std::string& path) {
         mkdir(path.c_str(), 0700);
         chmod(path.c_str(), 0777);
       },
       "has mode 0777, not 0700"},
      {"a link to a private folder",
       [](const std::string& path) {
         mkdir((path + "-real").c_str(), 0700);
         symlink((path + "-real").c_str(), path.c_str());
       },
       "is a symbolic link"},
      {"a file", [](const std::string& path) { std::ofstream(path) << "x"; }, "is not a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare(path_);
    ExpectOff(c.why);
    std::filesystem::remove_all(path_);
    std::filesystem::remove_all(path_ + "-real");
  }
}

// A command line run by the shell; true when it succeeded.
bool Shell(const std::string& line) {
  testsupport::ChildRequest request;
  request.program = "/bin/sh";
  request.args = {"-c", line};
  return testsupport::RunChild(request).status == 0;
}

// A user made for the test, removed after it.
class ThrowawayUser {
 public:
  ThrowawayUser() : name_("tipso" + std::to_string(getpid())) {
    made_ = Shell("useradd --system --no-create-home --shell /usr/sbin/nologin " + name_);
  }
  ~ThrowawayUser() {
    if (made_) Shell("userdel " + name_);
  }
  ThrowawayUser(const ThrowawayUser&) = delete;
  ThrowawayUser& operator=(const ThrowawayUser&) = delete;

  bool Made() const { return made_; }
  // Runs a shell command as this user; true when it succeeded.
  bool Run(const std::string& command) const {
    return Shell("setpriv --reuid=" + name_ + " --regid=" + name_ + " --clear-groups " + command);
  }

 private:
  std::string name_;
  bool made_ = false;
};

TEST_F(Fallback, AFolderPreparedByAnotherUserTurnsSingleInstanceOff) {
  if (geteuid() != 0) GTEST_SKIP() << "making another user needs root";
  ThrowawayUser other;
  if (!other.Made()) GTEST_SKIP() << "useradd could not make a throwaway user";
  // the temporary folder as /tmp is: anyone may make a folder in it
  ASSERT_EQ(chmod(runtime_.c_str(), 0755), 0);
  ASSERT_EQ(chmod(base_.c_str(), 01777), 0);
  ASSERT_TRUE(other.Run("mkdir -m 0777 " + path_));
  struct stat st {};
  ASSERT_EQ(lstat(path_.c_str(), &st), 0);
  ASSERT_NE(st.st_uid, geteuid());
  ExpectOff("belongs to another user (uid " + std::to_string(st.st_uid) + ")");
}

}  // namespace
