// The main window: its class, its creation and destruction, full-screen
// presentation, and the class procedure that hands messages to the
// application.
#include <windows.h>
#include <aygshell.h>

#include "frame/FrameApp.h"

namespace {

// The application that owns the main window; set when the window is
// created, cleared when it is destroyed. One application window at a time.
CFrameApp* windowApp = nullptr;

}  // namespace

LRESULT CALLBACK StaticWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    windowApp = static_cast<CFrameApp*>(create->lpCreateParams);
  }
  if (windowApp == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  return windowApp->WindowProc(window, message, wParam, lParam);
}

HRESULT CFrameApp::CreateMainWindow() {
  WNDCLASSW windowClass = {};
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  if (config.doubleClicks != 0) windowClass.style |= CS_DBLCLKS;
  windowClass.lpfnWndProc = StaticWindowProc;
  windowClass.hInstance = config.instance;
  windowClass.hIcon = LoadIconW(config.instance, MAKEINTRESOURCEW(config.iconId & 0xFFFF));
  windowClass.lpszClassName = windowClassName;
  if (RegisterClassW(&windowClass) == 0) {
    SetError(TEXT("Could not register main window class."), 0);
    return E_FAIL;
  }

  hwnd = CreateWindowExW(WS_EX_TOPMOST, windowClassName, config.appName, WS_VISIBLE, CW_USEDEFAULT,
                         CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                         config.instance, this);
  if (hwnd == nullptr) {
    SetError(TEXT("Could not create main window."), 0);
    return E_FAIL;
  }
  SetFocus(hwnd);
  ShowWindow(hwnd, SW_SHOW);
  UpdateWindow(hwnd);
  SetFullScreen(hwnd, TRUE);
  return 0;
}

HRESULT CFrameApp::DestroyMainWindow() {
  SetFullScreen(hwnd, FALSE);
  if (errorText[0] != 0) {
    MessageBoxW(hwnd, errorText, TEXT("Error"), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
  }
  if (hwnd != nullptr) {
    DestroyWindow(hwnd);
    hwnd = nullptr;
    // The window is gone: no message is routed to this object any more,
    // and an application made later in the process starts as the first.
    if (windowApp == this) windowApp = nullptr;
  }
  return 0;
}

HRESULT SetFullScreen(HWND window, BOOL on) {
  HWND taskbar = FindWindowW(TEXT("HHTaskbar"), nullptr);
  if (taskbar == nullptr) taskbar = FindWindowW(TEXT("Tray"), nullptr);
  if (on) {
    SHFullScreen(window, SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON | SHFS_HIDESTARTICON);
    ShowWindow(taskbar, SW_HIDE);
    MoveWindow(window, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), TRUE);
  } else {
    ShowWindow(taskbar, SW_SHOW);
    SHFullScreen(window, SHFS_SHOWTASKBAR | SHFS_SHOWSIPBUTTON | SHFS_SHOWSTARTICON);
  }
  return 0;
}
