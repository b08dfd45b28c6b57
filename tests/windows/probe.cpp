// probe COMMAND [ARG]: looks at Tipsograph's window from another program of
// the same desktop, as the Windows tests need it, and says what it saw on
// stdout; exit status 0 when the check holds, 1 when it does not, 2 for a
// wrong command line.
//
//   desktop SCALE  an ordinary window: not topmost, a title bar with the
//                  window menu, minimise and close, no sizing border or
//                  maximise; its client area 240 x 320 times SCALE, centred
//                  on the work area
//   keepfocus      a window of this program taken to the front stays there
//                  while Tipsograph is deactivated
//   minimize       minimises Tipsograph's window
//   front          exactly one Tipsograph window, not minimised, in front
//   close          the window's close command, as its close button sends it
//   resize W H     gives Tipsograph's window a client area of W x H
//   resources EXE BACKGROUND SPRITES FONT
//                  the executable holds the icon, the three images of type
//                  GIF with these sizes in bytes, and a manifest that makes
//                  it per-monitor DPI aware
//   shortcut LNK   prints the program a shortcut starts
//   count          prints how many Tipsograph windows there are
//   minimized      the one Tipsograph window is minimised
//   denywrite      the user may read the program's key but not write it
//   box            waits for the message box that tells of a failed save,
//                  prints its text and answers OK
//   endsession X,Y...
//                  taps the panel points in order (sent, so each is handled
//                  before the next message), then ends the user's session
//                  as Windows does: asks, tells it that it ends, and ends
//                  the process the moment the window has answered
#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kTitle[] = L"Tipsograph";
constexpr wchar_t kClass[] = L"Tipsograph WndCls";

int Fail(const char* what) {
  std::printf("FAIL: %s\n", what);
  return 1;
}

BOOL CALLBACK CollectWindow(HWND window, LPARAM list) {
  wchar_t name[64] = {};
  wchar_t title[64] = {};
  GetClassNameW(window, name, 64);
  GetWindowTextW(window, title, 64);
  if (std::wcscmp(name, kClass) == 0 && std::wcscmp(title, kTitle) == 0) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  }
  return TRUE;
}

std::vector<HWND> TipsographWindows() {
  std::vector<HWND> windows;
  EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&windows));
  return windows;
}

void Pump(DWORD milliseconds) {
  const DWORD end = GetTickCount() + milliseconds;
  MSG message;
  while (int(end - GetTickCount()) > 0) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
}

int Desktop(HWND window, int scale) {
  const LONG style = GetWindowLongW(window, GWL_STYLE);
  const LONG exStyle = GetWindowLongW(window, GWL_EXSTYLE);
  RECT client = {};
  RECT frame = {};
  RECT work = {};
  GetClientRect(window, &client);
  GetWindowRect(window, &frame);
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  std::printf(
      "style %08lx exstyle %08lx client %ldx%ld frame %ld,%ld-%ld,%ld work %ld,%ld-%ld,%ld\n",
      style, exStyle, client.right, client.bottom, frame.left, frame.top, frame.right, frame.bottom,
      work.left, work.top, work.right, work.bottom);
  if (exStyle & WS_EX_TOPMOST) return Fail("the window is topmost");
  if ((style & WS_CAPTION) != WS_CAPTION) return Fail("no title bar");
  if (!(style & WS_SYSMENU) || !(style & WS_MINIMIZEBOX)) return Fail("no window menu or minimise");
  if (style & (WS_POPUP | WS_THICKFRAME | WS_MAXIMIZEBOX))
    return Fail("a popup, sizable or maximisable");
  if (client.right != 240 * scale || client.bottom != 320 * scale) return Fail("client area size");
  const long dx = (frame.left - work.left) - (work.right - frame.right);
  const long dy = (frame.top - work.top) - (work.bottom - frame.bottom);
  if (std::labs(dx) > 1 || std::labs(dy) > 1) return Fail("not centred on the work area");
  return 0;
}

int KeepFocus(HWND tipsograph) {
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"Probe";
  RegisterClassW(&windowClass);
  HWND own = CreateWindowExW(0, L"Probe", L"Probe", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200,
                             100, nullptr, nullptr, windowClass.hInstance, nullptr);
  if (own == nullptr) return Fail("no window of the probe");
  Pump(200);
  SetForegroundWindow(own);
  // Time for Tipsograph's window to see its deactivation and answer it.
  Pump(1000);
  HWND front = GetForegroundWindow();
  std::printf("foreground %s\n", front == own          ? "probe"
                                 : front == tipsograph ? "tipsograph"
                                                       : "other");
  DestroyWindow(own);
  return front == own ? 0 : Fail("the probe's window lost the foreground");
}

int Resources(const wchar_t* exe, wchar_t** sizes) {
  HMODULE module =
      LoadLibraryExW(exe, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (module == nullptr) return Fail("cannot open the executable");
  if (LoadImageW(module, MAKEINTRESOURCEW(101), IMAGE_ICON, 32, 32, 0) == nullptr) {
    return Fail("no icon 101");
  }
  const WORD ids[] = {106, 120, 123};
  for (int i = 0; i < 3; ++i) {
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(ids[i]), L"GIF");
    const DWORD size = found != nullptr ? SizeofResource(module, found) : 0;
    std::printf("GIF %u: %lu bytes\n", ids[i], size);
    if (found == nullptr || size != DWORD(_wtoi(sizes[i])))
      return Fail("an image is missing or of another size");
  }
  HRSRC manifest = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  if (manifest == nullptr) return Fail("no manifest");
  const char* text = static_cast<const char*>(LockResource(LoadResource(module, manifest)));
  const std::string body(text, SizeofResource(module, manifest));
  if (body.find("PerMonitorV2") == std::string::npos || body.find("true/pm") == std::string::npos) {
    return Fail("the manifest does not ask for per-monitor DPI awareness");
  }
  return 0;
}

int Shortcut(const wchar_t* path) {
  if (FAILED(CoInitialize(nullptr))) return Fail("no COM");
  IShellLinkW* link = nullptr;
  IPersistFile* file = nullptr;
  wchar_t target[MAX_PATH] = {};
  bool read = SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                         IID_IShellLinkW, reinterpret_cast<void**>(&link))) &&
              SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
              SUCCEEDED(file->Load(path, STGM_READ)) &&
              SUCCEEDED(link->GetPath(target, MAX_PATH, nullptr, 0)) && target[0] != 0;
  if (file != nullptr) file->Release();
  if (link != nullptr) link->Release();
  CoUninitialize();
  if (!read) return Fail("cannot read the shortcut");
  std::printf("%ls\n", target);
  return 0;
}

// Each point is handled before SendMessageW returns: the last tap may
// still wait for its frame when the session ends.
int EndSession(HWND window, wchar_t** points, int count) {
  RECT client = {};
  GetClientRect(window, &client);
  const int scale = client.right / 240;
  if (scale < 1) return Fail("the client area is narrower than the panel");
  for (int i = 0; i < count; ++i) {
    wchar_t* comma = std::wcschr(points[i], L',');
    if (comma == nullptr) return Fail("a point is not X,Y");
    const int x = _wtoi(points[i]) * scale + scale / 2;
    const int y = _wtoi(comma + 1) * scale + scale / 2;
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  }
  DWORD id = 0;
  GetWindowThreadProcessId(window, &id);
  HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id);
  if (process == nullptr) return Fail("cannot open the program's process");
  const LRESULT agreed = SendMessageW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
  SendMessageW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
  TerminateProcess(process, 1);
  WaitForSingleObject(process, INFINITE);
  CloseHandle(process);
  std::printf("the session may end: %s\n", agreed ? "yes" : "no");
  return agreed ? 0 : Fail("the program would not let the session end");
}

// The key's access: reading for everyone, nothing else for anyone.
int DenyWrite() {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Morvel\\Tipsograph", 0, nullptr, 0,
                      KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return Fail("cannot open the key");
  }
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID everyone = nullptr;
  AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone);
  alignas(DWORD) BYTE aclBytes[256];
  ACL* acl = reinterpret_cast<ACL*>(aclBytes);
  SECURITY_DESCRIPTOR descriptor;
  const bool set = everyone != nullptr && InitializeAcl(acl, sizeof aclBytes, ACL_REVISION) &&
                   AddAccessAllowedAce(acl, ACL_REVISION, KEY_READ, everyone) &&
                   InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) &&
                   SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE) &&
                   RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &descriptor) == ERROR_SUCCESS;
  RegCloseKey(key);
  if (everyone != nullptr) FreeSid(everyone);
  if (!set) return Fail("cannot set the key's access");
  // The check that the program will meet: its key cannot be opened to set.
  const LONG opened = RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Morvel\\Tipsograph", 0,
                                    KEY_QUERY_VALUE | KEY_SET_VALUE, &key);
  if (opened == ERROR_SUCCESS) {
    RegCloseKey(key);
    return Fail("the key can still be opened to set values");
  }
  std::printf("opening the key to write: error %ld\n", opened);
  return 0;
}

BOOL CALLBACK CollectBox(HWND window, LPARAM found) {
  wchar_t name[64] = {};
  wchar_t title[64] = {};
  GetClassNameW(window, name, 64);
  GetWindowTextW(window, title, 64);
  if (std::wcscmp(name, L"#32770") == 0 && std::wcscmp(title, kTitle) == 0) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

// Only a hang takes the minute this waits for the box.
int Box() {
  HWND box = nullptr;
  for (int i = 0; i < 600 && box == nullptr; ++i) {
    EnumWindows(CollectBox, reinterpret_cast<LPARAM>(&box));
    if (box == nullptr) Sleep(100);
  }
  if (box == nullptr) return Fail("no message box");
  wchar_t text[1024] = {};
  GetDlgItemTextW(box, 0xFFFF, text, 1024);
  std::printf("%ls\n", text);
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
  return std::wcsstr(text, L"could not save") != nullptr ? 0 : Fail("the box says another thing");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  const std::wstring command = argv[1];
  if (command == L"resources" && argc == 6) return Resources(argv[2], argv + 3);
  if (command == L"shortcut" && argc == 3) return Shortcut(argv[2]);
  if (command == L"denywrite") return DenyWrite();
  if (command == L"box") return Box();
  if (command == L"count") {
    std::printf("%zu\n", TipsographWindows().size());
    return 0;
  }
  std::vector<HWND> windows = TipsographWindows();
  if (windows.empty()) return Fail("no Tipsograph window");
  HWND window = windows.front();
  if (command == L"desktop" && argc == 3) return Desktop(window, _wtoi(argv[2]));
  if (command == L"keepfocus") return KeepFocus(window);
  if (command == L"minimize") {
    ShowWindow(window, SW_MINIMIZE);
    Pump(300);
    return IsIconic(window) ? 0 : Fail("not minimised");
  }
  if (command == L"minimized") {
    return windows.size() == 1 && IsIconic(window) ? 0 : Fail("not one minimised window");
  }
  if (command == L"front") {
    std::printf("%zu window(s), %s, %s\n", windows.size(), IsIconic(window) ? "minimised" : "shown",
                GetForegroundWindow() == window ? "in front" : "not in front");
    if (windows.size() != 1) return Fail("not exactly one window");
    if (IsIconic(window)) return Fail("still minimised");
    return GetForegroundWindow() == window ? 0 : Fail("not in front");
  }
  if (command == L"resize" && argc == 4) {
    RECT client = {};
    RECT frame = {};
    GetClientRect(window, &client);
    GetWindowRect(window, &frame);
    const int width = _wtoi(argv[2]);
    const int height = _wtoi(argv[3]);
    SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left + width - client.right,
                 frame.bottom - frame.top + height - client.bottom,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Pump(200);
    GetClientRect(window, &client);
    std::printf("client %ldx%ld\n", client.right, client.bottom);
    return client.right == width && client.bottom == height ? 0 : Fail("not resized");
  }
  if (command == L"endsession") return EndSession(window, argv + 2, argc - 2);
  if (command == L"close") {
    return PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0) ? 0 : Fail("could not post");
  }
  return 2;
}
