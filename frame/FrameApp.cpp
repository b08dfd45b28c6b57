// The frame's object: construction, the error text and the requests that
// either thread may make of the render thread.
#include <windows.h>

#include <atomic>

#include "frame/FrameApp.h"

namespace {

constexpr WCHAR kClassSuffix[] = TEXT(" WndCls");
constexpr size_t kClassSuffixLength = sizeof(kClassSuffix) / sizeof(WCHAR) - 1;

// Appends src to dst (capacity kFrameTextMax) as far as it fits.
void Append(WCHAR* dst, LPCWSTR src) {
  size_t used = wcslen(dst);
  if (used + 1 < size_t(kFrameTextMax)) lstrcpynW(dst + used, src, int(kFrameTextMax - used));
}

}  // namespace

CFrameApp::CFrameApp(const FrameConfig* configuration)
    : hwnd(nullptr),
      active(1),
      modeChangePending(0),
      minimizePending(0),
      framesToSkip(0),
      threadHandle(nullptr),
      quitRequested(0),
      suspendPending(0),
      threadDoneEvent(nullptr),
      suspendedEvent(nullptr),
      errorText{},
      windowClassName{},
      config(configuration != nullptr ? *configuration : FrameConfig{}) {
  threadDoneEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  suspendedEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (threadDoneEvent == nullptr || suspendedEvent == nullptr) {
    // Without both events the threads cannot hand over safely; Run refuses
    // to start and reports this text.
    SetError(TEXT("Could not create synchronization events."), HRESULT(GetLastError()));
  }

  // A name too long for the class name's room leaves it empty, and Run then
  // refuses the configuration, as for a missing name.
  if (config.appName != nullptr &&
      wcslen(config.appName) + kClassSuffixLength < size_t(kFrameTextMax)) {
    lstrcpynW(windowClassName, config.appName, kFrameTextMax);
    Append(windowClassName, kClassSuffix);
  }
}

CFrameApp::~CFrameApp() {
  if (threadDoneEvent != nullptr) CloseHandle(threadDoneEvent);
  if (suspendedEvent != nullptr) CloseHandle(suspendedEvent);
}

HRESULT CFrameApp::RequestQuit() {
  quitRequested = 1;
  return 0;
}

HRESULT CFrameApp::RequestMinimize() {
  minimizePending = 1;
  return 0;
}

HRESULT CFrameApp::SkipFrames(DWORD count) {
  if (count == 0) return E_FAIL;
  framesToSkip = count;
  return 0;
}

HRESULT CFrameApp::ChangeDisplayMode(DWORD mode) {
  std::atomic_ref<UINT>(config.displayMode).store(mode);
  if (threadHandle != nullptr) modeChangePending = 1;
  return 0;
}

DWORD CFrameApp::DisplayMode() const {
  return std::atomic_ref<UINT>(const_cast<UINT&>(config.displayMode)).load();
}

HRESULT CFrameApp::SetError(LPCWSTR text, HRESULT code) {
  if (text == nullptr) {
    lstrcpynW(errorText, TEXT("Invalid error code description."), kFrameTextMax);
    return E_FAIL;
  }
  if (code == GDERR_INCOMPATIBLEDISPLAY) {
    lstrcpynW(errorText, TEXT("This application requires a 16-bit Pocket PC or Smartphone."),
              kFrameTextMax);
    return 0;
  }
  if (code == GDERR_DRIVERMISSING) {
    lstrcpynW(errorText,
              TEXT("Missing or incorrect file: \"gx.dll\". Please copy this file to the "
                   "\\windows folder on this device."),
              kFrameTextMax);
    return 0;
  }
  WCHAR suffix[kFrameTextMax] = {};
  if (code != 0) swprintf(suffix, kFrameTextMax, TEXT("\nError code=0x%x."), unsigned(code));
  // A text too long for the room left by its code line is cut, so that the
  // code line always survives whole.
  size_t room = size_t(kFrameTextMax) - 1 - wcslen(suffix);
  lstrcpynW(errorText, text, int(room + 1));
  Append(errorText, suffix);
  return 0;
}

HRESULT CFrameApp::OnInit() {
  return 0;
}
HRESULT CFrameApp::OnExit() {
  return 0;
}
HRESULT CFrameApp::OnCreateSurfaces(CGapiDisplay*, HINSTANCE) {
  return 0;
}
HRESULT CFrameApp::OnFrame(CGapiSurface*, DWORD) {
  return 0;
}
HRESULT CFrameApp::OnKeyDown(DWORD, GDKEYLIST*) {
  return 0;
}
HRESULT CFrameApp::OnKeyUp(DWORD, GDKEYLIST*) {
  return 0;
}
HRESULT CFrameApp::OnStylusDown(LONG, LONG) {
  return 0;
}
HRESULT CFrameApp::OnStylusUp(LONG, LONG) {
  return 0;
}
HRESULT CFrameApp::OnStylusDoubleClick(LONG, LONG) {
  return 0;
}
HRESULT CFrameApp::OnStylusMove(LONG, LONG) {
  return 0;
}
