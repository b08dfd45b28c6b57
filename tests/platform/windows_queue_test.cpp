// Window classes, windows, queues and activation, off the host thread.
#include <aygshell.h>
#include <platform/shell_state.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// One call of the window procedure. The defaulted comparison lets a test check a whole sequence at
// once, including the order and both parameters.
struct Logged {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  bool operator==(const Logged&) const = default;
};

// Lets a failed comparison print readable entries. The stream goes back to decimal after the
// message number, so the parameters are not shown in hex.
std::ostream& operator<<(std::ostream& out, const Logged& m) {
  return out << "{window " << m.window << " message 0x" << std::hex << m.message << std::dec
             << " w " << m.wParam << " l " << m.lParam << "}";
}

// What the recording procedure saw, and what it answers.
std::vector<Logged> g_log;
// The answer to WM_CREATE: 0 lets the creation go on, -1 refuses it. SetUp puts it back to 0.
LRESULT g_createResult = 0;
LPVOID g_createParam = nullptr;
BOOL g_windowDuringCreate = FALSE;

// The call is logged before it is handled, so messages that the default procedure sends in turn
// appear after the one that caused them. The creation parameter is copied out here because the
// CREATESTRUCTW behind lParam is there just for the duration of WM_CREATE.
LRESULT CALLBACK Recording(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  g_log.push_back({window, message, wParam, lParam});
  if (message == WM_CREATE) {
    g_createParam = reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams;
    g_windowDuringCreate = IsWindow(window);
    return g_createResult;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

class Windows : public testing::Test {
 protected:
  // The reset comes before the registration because the class name must be free again. The log is
  // cleared after the reset, so nothing from an earlier test is counted. The class style and the
  // made-up icon value are read back by GeometryTextAndIcon.
  void SetUp() override {
    platform::shell::ResetForTesting();
    g_log.clear();
    g_createResult = 0;
    WNDCLASSW wc{};
    wc.style = CS_VREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = Recording;
    wc.lpszClassName = u"Recording";
    wc.hIcon = reinterpret_cast<HICON>(uintptr_t(0x1230));
    ASSERT_NE(RegisterClassW(&wc), 0);
  }
  void TearDown() override { platform::shell::ResetForTesting(); }

  // A visible window can take the foreground and log WM_ACTIVATE. Tests that want neither pass
  // style 0.
  HWND Make(const WCHAR* title, DWORD style = WS_VISIBLE, LPVOID parameter = nullptr) {
    return CreateWindowExW(WS_EX_TOPMOST, u"Recording", title, style, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, parameter);
  }

  // Dispatches everything queued; returns the messages taken.
  std::vector<UINT> Pump() {
    // This list and g_log differ on purpose: a message posted to the thread with no window is
    // taken here but reaches no procedure, while a sent message is logged without passing through
    // the queue.
    std::vector<UINT> taken;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      taken.push_back(message.message);
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    return taken;
  }

  std::vector<UINT> LoggedMessages() {
    std::vector<UINT> messages;
    for (auto& m : g_log) messages.push_back(m.message);
    return messages;
  }
};

TEST_F(Windows, ClassesAreRegisteredOnceByName) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = Recording;
  wc.lpszClassName = u"recording";  // class names are case-blind
  // Cleared so that the error read next must come from this registration.
  SetLastError(0);
  EXPECT_EQ(RegisterClassW(&wc), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_ALREADY_EXISTS));

  wc.lpszClassName = nullptr;
  EXPECT_EQ(RegisterClassW(&wc), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));

  // Hidden, as the test needs a window of the class just to block its removal. Once the window is
  // destroyed the class can go, and both a second removal and a new window then fail for want of
  // the class.
  HWND window = Make(u"w", 0);
  EXPECT_FALSE(UnregisterClassW(u"Recording", nullptr));  // still has a window
  DestroyWindow(window);
  EXPECT_TRUE(UnregisterClassW(u"Recording", nullptr));
  EXPECT_FALSE(UnregisterClassW(u"Recording", nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CANNOT_FIND_WND_CLASS));
  EXPECT_EQ(Make(u"w"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CANNOT_FIND_WND_CLASS));
}

TEST_F(Windows, CreateSendsWmCreateWithTheParameterWhileTheCallRuns) {
  int object = 0;
  HWND window = Make(u"Main", WS_VISIBLE, &object);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(g_createParam, &object);
  EXPECT_TRUE(g_windowDuringCreate);
  // The first shown top-level window becomes the foreground, after WM_CREATE.
  std::vector<Logged> expected = {
      {window, WM_CREATE, 0, g_log.empty() ? 0 : g_log[0].lParam},
      {window, WM_ACTIVATE, WA_ACTIVE, 0},
  };
  // The address in the lParam of WM_CREATE is not known beforehand, so that field is compared with
  // itself. The empty check keeps g_log[0] from being read when nothing was logged, and the
  // comparison then fails on length.
  EXPECT_EQ(g_log, expected);
  EXPECT_EQ(GetForegroundWindow(), window);
}

TEST_F(Windows, CreateFailsWhenWmCreateAnswersMinusOne) {
  g_createResult = -1;
  EXPECT_EQ(Make(u"refused"), nullptr);
  // A refused window gets no WM_DESTROY and, although it was created visible, no WM_ACTIVATE.
  EXPECT_EQ(LoggedMessages(), std::vector<UINT>{WM_CREATE});
  EXPECT_EQ(FindWindowW(u"Recording", u"refused"), nullptr);
  EXPECT_EQ(GetForegroundWindow(), nullptr);
}

TEST_F(Windows, PostedMessagesNeverComeBeforeWmCreate) {
  // Posted to the thread before the window exists, and posted to the window
  // from inside its WM_CREATE: both arrive after WM_CREATE, in order.
  ASSERT_TRUE(PostMessageW(nullptr, WM_USER + 1, 0, 0));
  struct Poster {
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
      // Posts before it records, so a post that was delivered on the spot would show up in the log
      // ahead of WM_CREATE.
      if (message == WM_CREATE) PostMessageW(window, WM_USER + 2, 0, 0);
      return Recording(window, message, wParam, lParam);
    }
  };
  WNDCLASSW wc{};
  wc.lpfnWndProc = Poster::Procedure;
  wc.lpszClassName = u"Poster";
  ASSERT_NE(RegisterClassW(&wc), 0);
  HWND window =
      CreateWindowExW(0, u"Poster", u"p", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(LoggedMessages(), std::vector<UINT>{WM_CREATE});
  // Both messages are taken in posting order, but the first has no window, so just the second
  // reaches the procedure and the log below.
  EXPECT_EQ(Pump(), (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
  EXPECT_EQ(LoggedMessages(), (std::vector<UINT>{WM_CREATE, WM_USER + 2}));
}

TEST_F(Windows, PostQuitMessageQueuesWmQuitWithTheCode) {
  PostQuitMessage(3);
  MSG message{};
  ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, UINT(WM_QUIT));
  EXPECT_EQ(message.wParam, 3u);
  EXPECT_EQ(message.hwnd, nullptr);

  PostQuitMessage(0);
  // GetMessageW signals WM_QUIT by returning FALSE, yet still fills in the message; the peek above
  // returns TRUE for it like any other.
  EXPECT_EQ(GetMessageW(&message, nullptr, 0, 0), FALSE);
  EXPECT_EQ(message.message, UINT(WM_QUIT));
}

TEST_F(Windows, PeekFiltersByWindowAndRange) {
  HWND a = Make(u"a", 0);
  HWND b = Make(u"b", 0);
  // A min and max of 0 mean no range filter, and a null window accepts messages for both windows
  // and for the thread itself. With three messages posted per case, left is 2 when the peek
  // removes one and 3 when it finds none or leaves it queued.
  struct Case {
    const char* what;
    HWND window;
    UINT min, max;
    UINT remove;
    bool found;
    HWND foundWindow;
    UINT foundMessage;
    size_t left;  // messages still queued afterwards
  } cases[] = {
      {"anything", nullptr, 0, 0, PM_REMOVE, true, a, WM_USER, 2},
      {"window b", b, 0, 0, PM_REMOVE, true, b, WM_USER + 1, 2},
      {"range", nullptr, WM_USER + 2, WM_USER + 9, PM_REMOVE, true, nullptr, WM_USER + 2, 2},
      {"no match", a, WM_USER + 1, WM_USER + 1, PM_REMOVE, false, nullptr, 0, 3},
      {"no remove", nullptr, 0, 0, PM_NOREMOVE, true, a, WM_USER, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PostMessageW(a, WM_USER, 0, 0);
    PostMessageW(b, WM_USER + 1, 0, 0);
    PostMessageW(nullptr, WM_USER + 2, 0, 0);
    MSG message{};
    EXPECT_EQ(PeekMessageW(&message, c.window, c.min, c.max, c.remove) != FALSE, c.found);
    if (c.found) {
      EXPECT_EQ(message.hwnd, c.foundWindow);
      EXPECT_EQ(message.message, c.foundMessage);
    }
    // Besides checking the count, this empties the queue, so the next case starts with just its
    // own three messages.
    EXPECT_EQ(Pump().size(), c.left);
  }
}

TEST_F(Windows, CloseCommandDestroysTheWindowThroughTheDefaultProcedure) {
  HWND window = Make(u"w", 0);
  g_log.clear();
  PostMessageW(window, WM_USER, 0, 0);
  // a close command with low bits set is still the close command
  SendMessageW(window, WM_SYSCOMMAND, SC_CLOSE | 0x3, 0);
  // The three calls are nested within the one send: the default procedure turns the command into
  // WM_CLOSE, and that into the destruction. SC_CLOSE is 0xF060, so the command sent is 0xF063,
  // and masking the low four bits gives 0xF060 again. WM_USER is missing because it was posted and
  // never dispatched.
  EXPECT_EQ(LoggedMessages(), (std::vector<UINT>{WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY}));
  EXPECT_FALSE(IsWindow(window));
  // what was queued for it went with it
  EXPECT_TRUE(Pump().empty());
  EXPECT_FALSE(DestroyWindow(window));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(Windows, ActivationFollowsShowMinimizeRestoreAndForeground) {
  HWND a = Make(u"a", 0);
  HWND b = Make(u"b", 0);
  g_log.clear();
  // Builds the expected activation: the state goes in wParam and the other window concerned, or
  // null, in lParam.
  auto activate = [](HWND w, WPARAM state, HWND other) {
    return Logged{w, WM_ACTIVATE, state, reinterpret_cast<LPARAM>(other)};
  };
  // The steps are a chain, each starting from the windows as the previous one left them, so they
  // can't be reordered. For ShowWindow the result is whether the window was visible before: FALSE
  // when a is first shown, TRUE when it is shown again. A minimized window still counts as
  // visible, so restoring b gives TRUE.
  struct Step {
    const char* what;
    std::function<BOOL()> call;
    BOOL result;
    std::vector<Logged> sent;
    HWND foreground;
  } steps[] = {
      {"show a: first shown",
       [&] { return ShowWindow(a, SW_SHOW); },
       FALSE,
       {activate(a, WA_ACTIVE, nullptr)},
       a},
      {"show a again", [&] { return ShowWindow(a, SW_SHOW); }, TRUE, {}, a},
      {"show b: a keeps the foreground", [&] { return ShowWindow(b, SW_SHOW); }, FALSE, {}, a},
      {"foreground b",
       [&] { return SetForegroundWindow(b); },
       TRUE,
       {activate(a, WA_INACTIVE, b), activate(b, WA_ACTIVE, a)},
       b},
      {"minimize b",
       [&] { return ShowWindow(b, SW_MINIMIZE); },
       TRUE,
       {activate(b, WA_INACTIVE, nullptr)},
       nullptr},
      {"restore b",
       [&] { return ShowWindow(b, SW_RESTORE); },
       TRUE,
       {activate(b, WA_ACTIVE, nullptr)},
       b},
      {"minimize b, foreground with bit 0 set",
       [&] {
         // Minimizing is preparation within this step. Its WM_ACTIVATE is wiped from the log, so
         // what remains is the activation caused by the tagged handle, which must still be taken
         // as b.
         ShowWindow(b, SW_MINIMIZE);
         g_log.clear();
         return SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(b) | 1));
       },
       TRUE,
       {activate(b, WA_ACTIVE, nullptr)},
       b},
      {"foreground b again: nothing", [&] { return SetForegroundWindow(b); }, TRUE, {}, b},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    g_log.clear();
    EXPECT_EQ(s.call(), s.result);
    EXPECT_EQ(g_log, s.sent);
    EXPECT_EQ(GetForegroundWindow(), s.foreground);
  }
  // The step that minimized b ended with SetForegroundWindow and no explicit restore, so that call
  // has to bring the window back up.
  EXPECT_FALSE(platform::shell::StateOf(b).minimized);
}

TEST_F(Windows, ForegroundFromAnotherThreadIsActivatedOnTheWindowsThread) {
  HWND a = Make(u"a");
  HWND b = Make(u"b", 0);
  // Window a was created visible and holds the foreground; showing b does not take it away, so the
  // other thread has a real change to ask for.
  ShowWindow(b, SW_SHOW);
  g_log.clear();
  BOOL result = FALSE;
  std::thread other([&] { result = SetForegroundWindow(b); });
  other.join();
  EXPECT_TRUE(result);
  EXPECT_TRUE(g_log.empty());  // nothing ran on the other thread
  // With no handles, WAIT_OBJECT_0 stands for the queue. The timeout of 0 means the pending
  // activation must already count as input, or a thread asleep in such a wait would not notice it.
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_ALLINPUT, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(Pump().empty());  // handled inside the peek, never handed out
  std::vector<Logged> expected = {{a, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(b)},
                                  {b, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(a)}};
  // The window losing the foreground is told first, and each of the two is given the other's
  // handle.
  EXPECT_EQ(g_log, expected);
}

TEST_F(Windows, OtherThreadsPostButDoNotSend) {
  HWND window = Make(u"w", 0);
  g_log.clear();
  // Starts at 1 so that the 0 checked later must come from the refused send.
  LRESULT sent = 1;
  DWORD error = 0;
  BOOL posted = FALSE;
  std::thread other([&] {
    sent = SendMessageW(window, WM_USER, 0, 0);
    // The last error belongs to the calling thread, so it has to be read here; after the join the
    // main thread would see its own.
    error = GetLastError();
    posted = PostMessageW(window, WM_USER + 1, 7, 8);
  });
  other.join();
  EXPECT_EQ(sent, 0);
  EXPECT_EQ(error, DWORD(ERROR_NOT_SUPPORTED));
  EXPECT_TRUE(posted);
  EXPECT_TRUE(g_log.empty());
  // The post is delivered when the window's own thread pumps, with both parameters intact.
  EXPECT_EQ(Pump(), std::vector<UINT>{WM_USER + 1});
  EXPECT_EQ(g_log, (std::vector<Logged>{{window, WM_USER + 1, 7, 8}}));
}

TEST_F(Windows, BadWindowHandlesFail) {
  // A plain number that belongs to no window. The calls have to look it up and report failure
  // rather than use it as an address.
  HWND bogus = reinterpret_cast<HWND>(uintptr_t(0x12340));
  RECT rect;
  EXPECT_FALSE(IsWindow(bogus));
  EXPECT_FALSE(PostMessageW(bogus, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_FALSE(GetWindowRect(bogus, &rect));
  EXPECT_FALSE(ShowWindow(bogus, SW_SHOW));
  EXPECT_FALSE(SetForegroundWindow(bogus));
  EXPECT_EQ(SendMessageW(bogus, WM_USER, 0, 0), 0);
  EXPECT_FALSE(SHFullScreen(bogus, SHFS_HIDETASKBAR));
  EXPECT_EQ(GetClassLongW(bogus, GCL_STYLE), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(Windows, GeometryTextAndIcon) {
  HWND window = Make(u"Tipsograph", 0);
  RECT rect{};
  ASSERT_TRUE(GetWindowRect(window, &rect));
  // the default place of a top-level window: the screen under the taskbar
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.top, 26);
  EXPECT_EQ(rect.right, 240);
  EXPECT_EQ(rect.bottom, 320);
  // Sized from the screen metrics, the window covers the taskbar strip as well: its top moves from
  // 26 to 0 while its bottom stays at 320.
  EXPECT_TRUE(
      MoveWindow(window, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), TRUE));
  ASSERT_TRUE(GetWindowRect(window, &rect));
  EXPECT_EQ(rect.top, 0);
  EXPECT_EQ(rect.bottom, 320);

  // Five units hold four characters and the null, so the title is cut to "Tips" and the result is
  // 4, the characters copied without the null.
  WCHAR text[5];
  EXPECT_EQ(GetWindowTextW(window, text, 5), 4);
  EXPECT_EQ(std::u16string(text), u"Tips");
  EXPECT_EQ(GetClassLongPtrW(window, GCLP_HICON), 0x1230u);
  EXPECT_EQ(GetClassLongW(window, GCL_STYLE), DWORD(CS_VREDRAW | CS_DBLCLKS));
  EXPECT_EQ(GetClassLongW(window, GCLP_HICON), 0u);  // only the style is read this way
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  // SetFocus returns the window that had the focus before: none at first, then the one just set.
  EXPECT_EQ(SetFocus(window), nullptr);
  EXPECT_EQ(SetFocus(nullptr), window);
  EXPECT_TRUE(UpdateWindow(window));
}

TEST_F(Windows, FindWindowMatchesClassAndTitleEitherMayBeAny) {
  HWND one = Make(u"One", 0);
  HWND two = Make(u"Two", 0);
  EXPECT_EQ(FindWindowW(u"Recording", u"Two"), two);
  // Both windows match when the title is null, and the one created first is returned. The class
  // name is compared without regard to case.
  EXPECT_EQ(FindWindowW(u"RECORDING", nullptr), one);
  EXPECT_EQ(FindWindowW(nullptr, u"Two"), two);
  EXPECT_EQ(FindWindowW(u"Recording", u"two"), nullptr);  // titles are exact
  EXPECT_EQ(FindWindowW(u"Tray", nullptr), nullptr);
}

TEST_F(Windows, TaskbarAndFullScreenState) {
  HWND window = Make(u"Main");
  HWND taskbar = FindWindowW(u"HHTaskbar", nullptr);
  ASSERT_NE(taskbar, nullptr);
  EXPECT_EQ(taskbar, platform::shell::Taskbar());
  EXPECT_TRUE(platform::shell::TaskbarVisible());
  EXPECT_EQ(GetForegroundWindow(), window);  // the taskbar takes no activation

  EXPECT_TRUE(SHFullScreen(window, SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON | SHFS_HIDESTARTICON));
  EXPECT_TRUE(ShowWindow(taskbar, SW_HIDE));
  EXPECT_FALSE(platform::shell::TaskbarVisible());
  // Kept in a variable for the checks below, and fetched again after the next calls to see what
  // they changed.
  auto state = platform::shell::StateOf(window);
  EXPECT_TRUE(state.taskbarHidden && state.sipButtonHidden && state.startIconHidden);
  // The flags of the last call as passed: 0x2 for the taskbar, 0x8 for the input panel button and
  // 0x20 for the start icon add up to 0x2A.
  EXPECT_EQ(state.lastFullScreenFlags, 0x2Au);

  // FALSE because the taskbar was hidden until this call. The flag passed next clears just the
  // taskbar's mark, so the input panel button stays hidden.
  EXPECT_FALSE(ShowWindow(taskbar, SW_SHOW));
  EXPECT_TRUE(SHFullScreen(window, SHFS_SHOWTASKBAR));
  state = platform::shell::StateOf(window);
  EXPECT_FALSE(state.taskbarHidden);
  EXPECT_TRUE(state.sipButtonHidden);
  EXPECT_TRUE(platform::shell::TaskbarVisible());
  // a flag and its opposite at once is refused and changes nothing
  EXPECT_FALSE(SHFullScreen(window, SHFS_SHOWSIPBUTTON | SHFS_HIDESIPBUTTON));
  // Two accepted calls; the refused one is not counted.
  EXPECT_EQ(platform::shell::StateOf(window).fullScreenCalls, 2);
}

TEST(Rectangles, PtInRectExcludesTheRightColumnAndBottomRow) {
  RECT rect;
  ASSERT_TRUE(SetRect(&rect, 10, 20, 30, 40));
  // The left and top edges belong to the rectangle and the right and bottom ones do not, so x runs
  // from 10 to 29 and y from 20 to 39.
  struct Case {
    LONG x, y;
    BOOL inside;
  } cases[] = {{10, 20, TRUE}, {29, 39, TRUE},  {30, 20, FALSE}, {10, 40, FALSE},
               {9, 25, FALSE}, {15, 19, FALSE}, {20, 30, TRUE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(PtInRect(&rect, POINT{c.x, c.y}), c.inside);
  }
  // With left equal to right no x can satisfy 5 <= x < 5, so even the corner point is outside.
  RECT empty;
  SetRect(&empty, 5, 5, 5, 5);
  EXPECT_FALSE(PtInRect(&empty, POINT{5, 5}));
}

}  // namespace
