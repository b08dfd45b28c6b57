// Window classes, windows, activation and the window calls of the program.
#include "window.h"

#include "instance.h"
#include "kernel.h"
#include "window_tables.h"

#include <platform/device_screen.h>

#include <algorithm>

namespace platform::window {

// Implements the program's window calls over one set of tables holding its classes, windows,
// foreground and focus. A call takes the kernel lock, finds or changes a record, and lets the lock
// go before any message is sent, because the receiving procedure may call back into these
// functions. After a send a window is therefore looked up again by handle, since the procedure may
// have destroyed it. Creation enters the window in the table before WM_CREATE, and destruction
// removes it only after WM_DESTROY, so both procedures run with a handle that can be found.
// Helpers that take no guard of their own, such as Find and RequestClose, need the caller to hold
// the lock.
Tables& TheTables() {
  static Tables* tables = new Tables;
  return *tables;
}

namespace {

using kernel::Guard;

// The device's default position for a top-level window: the screen under
// the taskbar.
constexpr int kTaskbarHeight = 26;

// An atom passed in place of a name is compared by number, a real name case-blind. The classes
// made by CreateSystemWindow are not in this list, so the program can neither create windows of
// them nor unregister them.
std::shared_ptr<Class> FindClass(LPCWSTR name) {
  for (auto& c : TheTables().classes) {
    if (IS_INTRESOURCE(name) ? c->atom == static_cast<ATOM>(reinterpret_cast<uintptr_t>(name))
                             : SameClassName(c->name, name))
      return c;
  }
  return nullptr;
}

// The shift keeps the low three bits zero: serial 0x1000 gives 0x8000, the next one 0x8008. That
// leaves bit 0 for the program and bit 1 as the mark of a remote handle. The counter is plain
// data, so the caller must hold the lock.
HWND NewHandle() {
  uintptr_t value = TheTables().nextSerial++ << 3;
  return reinterpret_cast<HWND>(value);
}

// Releases the caller's guard before setting the error, so the caller must return at once without
// touching the tables again.
void Fail(Guard& guard, DWORD error) {
  guard.Unlock();
  SetLastError(error);
}

// A window of the calling thread (or of the shell), under the lock.
std::shared_ptr<Window> FindOwn(HWND handle) {
  // A window of another thread gives null just as an unknown handle does; a caller that needs to
  // tell them apart asks Find as well.
  auto window = Find(handle);
  if (window && window->thread != 0 && window->thread != kernel::Self().id) return nullptr;
  return window;
}

// Sends to a window of this thread, posts to a window of another thread.
void Deliver(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  // The owner is copied out under the lock so that the lock is free while SendMessageW runs the
  // procedure. A posted message returns before the other thread has handled it.
  DWORD owner;
  {
    Guard guard;
    auto window = Find(handle);
    if (!window) return;
    owner = window->thread;
  }
  if (owner == 0 || owner == kernel::Self().id) {
    SendMessageW(handle, message, wParam, lParam);
  } else {
    PostMessageW(handle, message, wParam, lParam);
  }
}

// Leaves the foreground empty when window had it, and tells the window.
void Deactivate(HWND handle) {
  {
    Guard guard;
    // Hiding or minimizing a window that is not in front stops here and sends nothing. The
    // foreground is cleared before the message goes out, so the procedure already sees it empty.
    if (TheTables().foreground != handle) return;
    TheTables().foreground = nullptr;
  }
  Deliver(handle, WM_ACTIVATE, WA_INACTIVE, 0);
}

}  // namespace

// Needs the kernel lock. The shared pointer keeps the record alive after the lock is released, but
// the window may by then be gone from the table.
std::shared_ptr<Window> Find(HWND handle) {
  auto& windows = TheTables().windows;
  auto it = windows.find(reinterpret_cast<uintptr_t>(handle));
  if (it == windows.end()) return nullptr;
  return it->second;
}

bool IsProgramTopLevel(const Window& window) {
  return window.thread != 0 && window.parent == nullptr;
}

// Child windows count too, and so does a window being destroyed until DestroyWindow erases its
// entry.
bool OwnsWindows(DWORD thread) {
  for (auto& [value, window] : TheTables().windows)
    if (window->thread == thread) return true;
  return false;
}

// The map is ordered by handle and handles grow with creation, so this is the oldest top-level
// window not yet being destroyed.
HWND MainWindow() {
  for (auto& [value, window] : TheTables().windows)
    if (IsProgramTopLevel(*window) && !window->destroying) return window->handle;
  return nullptr;
}

// Folds only the letters a to z; other characters must be equal. The loop rejects a shorter b and
// the last test a longer one: "Edit" against "EDITX" matches four characters, then finds X where
// the end should be.
bool SameClassName(const std::u16string& a, LPCWSTR b) {
  if (b == nullptr || IS_INTRESOURCE(b)) return false;
  size_t i = 0;
  for (; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (y == 0) return false;
    if (x >= u'a' && x <= u'z') x = char16_t(x - 32);
    if (y >= u'a' && y <= u'z') y = char16_t(y - 32);
    if (x != y) return false;
  }
  return b[i] == 0;
}

// Leaves thread at 0, which marks the window as the shell's: IsProgramTopLevel rejects it, and
// Deliver sends to it directly from whichever thread calls. It does not set madeTopLevel, so a
// kept close still waits for a window of the program.
HWND CreateSystemWindow(LPCWSTR className, const RECT& rect, bool visible) {
  auto window = std::make_shared<Window>();
  window->windowClass = std::make_shared<Class>();
  window->windowClass->name = className;
  window->windowClass->procedure = DefWindowProcW;
  window->rect = rect;
  window->visible = visible;
  window->style = visible ? WS_VISIBLE : 0;
  Guard guard;
  window->handle = NewHandle();
  TheTables().windows.emplace(reinterpret_cast<uintptr_t>(window->handle), window);
  return window->handle;
}

// Records the new foreground first and sends the messages afterwards, unlocked. With A in front,
// activating B sends A WA_INACTIVE naming B, then B WA_ACTIVE naming A. An unknown or dying window
// is ignored.
void Activate(HWND handle, bool raiseHost) {
  HWND previous;
  bool already;
  {
    Guard guard;
    auto window = Find(handle);
    if (!window || window->destroying) return;
    previous = TheTables().foreground;
    // Must be worked out before minimized is cleared below, or restoring a minimized foreground
    // window would look like no change and send no message.
    already = previous == handle && !window->minimized;
    window->minimized = false;
    window->visible = true;
    window->style |= WS_VISIBLE;
    TheTables().foreground = handle;
  }
  if (raiseHost && kernel::IsHostThread()) TheDeviceScreen().Raise();
  if (already) return;
  // Otherwise the window would be told that it loses the foreground to itself.
  if (previous == handle) previous = nullptr;  // restored from minimized
  if (previous != nullptr) {
    Deliver(previous, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(handle));
  }
  Deliver(handle, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(previous));
}

namespace {

// The close command, posted to a window of the program (under the lock).
bool PostClose(const Window& window) {
  // Enqueue puts the message straight into the owner's queue under the lock already held, and
  // wakes that thread if its current wait accepts the message. The result is false when the owning
  // thread is not found.
  auto thread = platform::kernel::FindThread(window.thread);
  if (!thread) return false;
  MSG message{window.handle, WM_SYSCOMMAND, SC_CLOSE, 0, GetTickCount(), {0, 0}};
  platform::kernel::Enqueue(*thread, message);
  return true;
}

}  // namespace

CloseRequest RequestClose() {
  HWND main = MainWindow();
  // Find cannot return null here, because the lock has been held since MainWindow picked the
  // handle.
  if (main != nullptr && PostClose(*Find(main))) return CloseRequest::Posted;
  if (TheTables().madeTopLevel) return CloseRequest::NothingLeft;
  TheTables().closeKept = true;
  return CloseRequest::Kept;
}

bool CloseKept() {
  return TheTables().closeKept;
}

}  // namespace platform::window

using platform::kernel::Guard;
using namespace platform::window;

ATOM RegisterClassW(const WNDCLASSW* wc) {
  if (wc == nullptr || wc->lpfnWndProc == nullptr || wc->lpszClassName == nullptr ||
      IS_INTRESOURCE(wc->lpszClassName) || wc->lpszClassName[0] == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Guard guard;
  // Names are compared case-blind, so "Main" and "MAIN" count as the same class.
  if (FindClass(wc->lpszClassName)) {
    Fail(guard, ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  auto c = std::make_shared<Class>();
  c->name = wc->lpszClassName;
  c->atom = TheTables().nextAtom++;
  c->style = wc->style;
  c->procedure = wc->lpfnWndProc;
  c->instance = wc->hInstance;
  c->icon = wc->hIcon;
  TheTables().classes.push_back(c);
  return c->atom;
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
  Guard guard;
  auto c = FindClass(className);
  if (!c) {
    Fail(guard, ERROR_CANNOT_FIND_WND_CLASS);
    return FALSE;
  }
  // Classes are compared by identity, so a shell window whose private class has the same name does
  // not block the call.
  for (auto& [value, window] : TheTables().windows) {
    if (window->windowClass == c) {
      // a class is kept while it has windows
      Fail(guard, ERROR_ACCESS_DENIED);
      return FALSE;
    }
  }
  std::erase(TheTables().classes, c);
  return TRUE;
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID parameter) {
  auto window = std::make_shared<Window>();
  bool firstTopLevel = false;
  bool tookClose = false;
  {
    Guard guard;
    auto c = FindClass(className);
    if (!c) {
      Fail(guard, ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    if (parent != nullptr && !Find(parent)) {
      Fail(guard, ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    window->windowClass = c;
    window->title = windowName ? windowName : u"";
    window->style = style;
    window->exStyle = exStyle;
    window->parent = parent;
    window->thread = platform::kernel::Self().id;
    // A default x replaces y as well, whatever the caller passed for it.
    if (x == CW_USEDEFAULT) {
      x = 0;
      y = kTaskbarHeight;
    }
    // A default width also sets the height, and both reach to the screen's edge: from the default
    // position the height is the screen height less 26.
    if (width == CW_USEDEFAULT) {
      width = platform::kScreenWidth - x;
      height = platform::kScreenHeight - y;
    }
    // A negative size becomes zero: x 10 with width -5 gives left and right both 10.
    window->rect = {x, y, x + (width > 0 ? width : 0), y + (height > 0 ? height : 0)};
    window->handle = NewHandle();
    TheTables().windows.emplace(reinterpret_cast<uintptr_t>(window->handle), window);
    if (parent == nullptr) {
      // Remembered so that a refusal in WM_CREATE can undo the mark, leaving the next top-level
      // window to count as the first.
      firstTopLevel = !TheTables().madeTopLevel;
      TheTables().madeTopLevel = true;
      // a close asked for before the program had a window is this one's
      tookClose = TheTables().closeKept && PostClose(*window);
      if (tookClose) TheTables().closeKept = false;
    }
  }
  HWND handle = window->handle;

  CREATESTRUCTW create{};
  create.lpCreateParams = parameter;
  create.hInstance = instance;
  create.hMenu = menu;
  create.hwndParent = parent;
  // Taken from the stored rectangle, so the procedure sees real numbers in place of CW_USEDEFAULT.
  create.x = window->rect.left;
  create.y = window->rect.top;
  create.cx = window->rect.right - window->rect.left;
  create.cy = window->rect.bottom - window->rect.top;
  create.style = static_cast<LONG>(style);
  create.lpszName = windowName;
  create.lpszClass = className;
  create.dwExStyle = exStyle;
  if (SendMessageW(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
    // refused by its own procedure: the window never existed
    Guard guard;
    TheTables().windows.erase(reinterpret_cast<uintptr_t>(handle));
    if (firstTopLevel) TheTables().madeTopLevel = false;
    // The close posted to this window is purged with its queue below, so it is kept again for the
    // next top-level window.
    if (tookClose) TheTables().closeKept = true;
    for (DWORD id : {window->thread}) {
      if (auto thread = platform::kernel::FindThread(id))
        std::erase_if(thread->queue, [handle](const MSG& m) { return m.hwnd == handle; });
    }
    return nullptr;
  }

  // Published only once WM_CREATE has accepted the window; child windows are not published.
  if (parent == nullptr) {
    platform::instance::Publish(handle);
  }
  if (style & WS_VISIBLE) {
    bool activate;
    {
      // WM_CREATE ran unlocked and may have destroyed the window or activated another, so both are
      // checked afresh. A new window does not take the foreground from one that has it.
      Guard guard;
      auto created = Find(handle);
      activate =
          parent == nullptr && TheTables().foreground == nullptr && created && !created->destroying;
    }
    if (activate) Activate(handle, false);
  }
  return handle;
}

BOOL DestroyWindow(HWND handle) {
  {
    Guard guard;
    auto window = FindOwn(handle);
    if (!window) {
      // The second lookup tells a window of another thread from a handle that does not exist. It
      // runs before Fail releases the lock, as arguments are evaluated first.
      Fail(guard, Find(handle) ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    // A nested call, say from the window's own WM_DESTROY handler, ends here instead of sending
    // the message again.
    if (window->destroying) return TRUE;
    window->destroying = true;
  }
  // Children go first.
  std::vector<HWND> children;
  {
    // The handles are gathered first because each nested DestroyWindow takes the lock itself and
    // erases from the map being walked.
    Guard guard;
    for (auto& [value, window] : TheTables().windows)
      if (window->parent == handle) children.push_back(window->handle);
  }
  for (HWND child : children) DestroyWindow(child);

  SendMessageW(handle, WM_DESTROY, 0, 0);
  platform::instance::Unpublish(handle);
  Guard guard;
  // The lock was released during WM_DESTROY, so the entry may already be gone. What still refers
  // to the handle is then cleared together: foreground, focus and messages left in the owner's
  // queue.
  auto window = Find(handle);
  if (!window) return TRUE;
  TheTables().windows.erase(reinterpret_cast<uintptr_t>(handle));
  if (TheTables().foreground == handle) TheTables().foreground = nullptr;
  if (TheTables().focus == handle) TheTables().focus = nullptr;
  if (auto thread = platform::kernel::FindThread(window->thread))
    std::erase_if(thread->queue, [handle](const MSG& m) { return m.hwnd == handle; });
  return TRUE;
}

BOOL IsWindow(HWND handle) {
  // Remote handles are not in the local table, so they are sorted out first, before the lock is
  // taken.
  if (IsRemoteHandle(handle)) return platform::instance::RemoteAlive(handle) ? TRUE : FALSE;
  Guard guard;
  auto window = Find(handle);
  return window && !window->destroying ? TRUE : FALSE;
}

LRESULT platform::window::DefaultProcessing(HWND window, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_SYSCOMMAND:
      // The mask drops the low four bits of the command, so 0xF063 still counts as SC_CLOSE
      // (0xF060). The close runs in steps, WM_SYSCOMMAND to WM_CLOSE to DestroyWindow, and a
      // procedure that handles WM_CLOSE itself can stop it there.
      if ((wParam & 0xFFF0) == SC_CLOSE) SendMessageW(window, WM_CLOSE, 0, 0);
      return 0;
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    default:
      return 0;
  }
}

// Returns whether the window was visible before, not whether the call worked. An unsupported
// command changes nothing but still returns the old visibility. Child windows change state without
// touching the foreground.
BOOL ShowWindow(HWND handle, int command) {
  bool wasVisible, wasMinimized, topLevel;
  {
    Guard guard;
    auto window = Find(handle);
    if (!window || window->destroying) {
      Fail(guard, ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    wasVisible = window->visible;
    wasMinimized = window->minimized;
    topLevel = IsProgramTopLevel(*window);
    switch (command) {
      case SW_HIDE:
        window->visible = false;
        break;
      case SW_SHOW:
      case SW_SHOWNORMAL:
      case SW_RESTORE:
        window->visible = true;
        window->minimized = false;
        break;
      case SW_MINIMIZE:
        window->visible = true;
        // A minimized window still counts as visible; only SW_HIDE clears that.
        window->minimized = true;
        break;
      default:
        Fail(guard, ERROR_INVALID_PARAMETER);
        return wasVisible ? TRUE : FALSE;
    }
    if (window->visible) {
      window->style |= WS_VISIBLE;
    } else {
      window->style &= ~DWORD(WS_VISIBLE);
    }
  }
  if (topLevel) {
    if (command == SW_HIDE || command == SW_MINIMIZE) {
      Deactivate(handle);
    } else {
      bool activate;
      {
        Guard guard;
        // Showing a window takes the foreground only if it was minimized or nothing is in front.
        // wasMinimized was saved earlier because the switch has already cleared the field.
        activate = wasMinimized || TheTables().foreground == nullptr;
      }
      if (activate) Activate(handle, false);
    }
  }
  return wasVisible ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND window) {
  // nothing is painted through the window: the kit draws to the screen
  return IsWindow(window);
}

// Only records the focus; no focus messages are sent. Null clears it, and a null result can mean
// either failure or that nothing had the focus.
HWND SetFocus(HWND handle) {
  Guard guard;
  if (handle != nullptr && !FindOwn(handle)) {
    Fail(guard, ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  HWND previous = TheTables().focus;
  TheTables().focus = handle;
  return previous;
}

// Sends no size or move message, and a negative width or height is stored as zero.
BOOL MoveWindow(HWND handle, int x, int y, int width, int height, BOOL) {
  Guard guard;
  auto window = Find(handle);
  if (!window) {
    Fail(guard, ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  window->rect = {x, y, x + (width > 0 ? width : 0), y + (height > 0 ? height : 0)};
  return TRUE;
}

BOOL GetWindowRect(HWND handle, LPRECT rect) {
  Guard guard;
  auto window = Find(handle);
  if (!window || rect == nullptr) {
    Fail(guard, window ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  *rect = window->rect;
  return TRUE;
}

int GetWindowTextW(HWND handle, LPWSTR text, int max) {
  Guard guard;
  auto window = Find(handle);
  if (!window || text == nullptr || max <= 0) {
    Fail(guard, window ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // max includes the terminator: a title of 10 characters with max 5 copies 4, ends with a zero
  // and returns 4.
  size_t n = std::min(window->title.size(), size_t(max - 1));
  window->title.copy(text, n);
  text[n] = 0;
  return static_cast<int>(n);
}

DWORD_PTR GetClassLongPtrW(HWND handle, int index) {
  Guard guard;
  auto window = Find(handle);
  // Only the icon can be asked for. A result of 0 may also mean that the class was registered
  // without one.
  if (!window || index != GCLP_HICON) {
    Fail(guard, window ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return reinterpret_cast<DWORD_PTR>(window->windowClass->icon);
}

DWORD GetClassLongW(HWND handle, int index) {
  Guard guard;
  auto window = Find(handle);
  if (!window || index != GCL_STYLE) {
    Fail(guard, window ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return window->windowClass->style;
}

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
  // Makes the taskbar before the search, so a program looking for it finds it even if nothing has
  // used it yet.
  platform::shell::EnsureTaskbar();
  {
    Guard guard;
    for (auto& [value, window] : TheTables().windows) {
      if (window->parent != nullptr || window->destroying) continue;
      if (className != nullptr) {
        if (IS_INTRESOURCE(className)) {
          if (window->windowClass->atom !=
              static_cast<ATOM>(reinterpret_cast<uintptr_t>(className)))
            continue;
        } else if (!SameClassName(window->windowClass->name, className)) {
          continue;
        }
      }
      // A null name matches any title, while an empty one matches only windows without a title.
      if (windowName != nullptr && window->title != windowName) continue;
      return window->handle;
    }
  }
  if (className != nullptr && IS_INTRESOURCE(className)) return nullptr;  // atoms are per process
  // Reached with the lock released, and only when no window of this process matched.
  return platform::instance::FindRemote(className, windowName);
}

// The low bit is cleared before anything else because the table is keyed by the exact value:
// 0x8009 has to become 0x8008 to be found.
BOOL SetForegroundWindow(HWND handle) {
  // the program may hand the handle with its lowest bit set
  handle = reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(handle) & ~uintptr_t(1));
  if (IsRemoteHandle(handle)) return platform::instance::ActivateRemote(handle) ? TRUE : FALSE;
  DWORD owner;
  {
    Guard guard;
    auto window = Find(handle);
    if (!window || window->destroying || !IsProgramTopLevel(*window)) {
      Fail(guard, ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    owner = window->thread;
  }
  if (owner == platform::kernel::Self().id) {
    Activate(handle, false);
    return TRUE;
  }
  // activation messages go out on the window's own thread
  Guard guard;
  auto thread = platform::kernel::FindThread(owner);
  if (!thread) return FALSE;
  MSG message{handle, platform::kernel::kInternalActivate, 0, 0, GetTickCount(), {0, 0}};
  // TRUE here means only that the request is queued. The internal message ends any message wait of
  // the owner, whatever its filter.
  platform::kernel::Enqueue(*thread, message);
  return TRUE;
}

HWND GetForegroundWindow() {
  Guard guard;
  return TheTables().foreground;
}

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
      return platform::kScreenWidth;
    case SM_CYSCREEN:
      return platform::kScreenHeight;
    default:
      return 0;
  }
}
