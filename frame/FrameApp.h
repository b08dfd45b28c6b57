// The application frame: one full-screen window, a display with a back
// buffer, a render thread that calls OnFrame at a fixed rate, and the
// routing of stylus and key input to hooks. An application derives from
// CFrameApp and overrides the hooks it needs.
#ifndef TIPSOGRAPH_FRAME_FRAMEAPP_H
#define TIPSOGRAPH_FRAME_FRAMEAPP_H

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "gapikit.h"

// The frame's private window message: park the render thread and minimise.
#define WM_FRAME_MINIMIZE (WM_USER + 1)

// frameFlags bits handed to OnFrame.
#define FRAME_FLAG_LATE 0x1u     // the last frame wait found its time passed
#define FRAME_FLAG_RESUMED 0x2u  // the thread has just come back from parking

// Filled by the program entry, copied whole by the frame.
struct FrameConfig {
  HINSTANCE instance;    // module of the window icon and the artwork
  LPCWSTR appName;       // window title, prefix of the class name
  UINT framesPerSecond;  // render rate; nonzero
  UINT displayFlags;     // passed to CGapiDisplay::OpenDisplay
  UINT displayMode;      // 0: leave the display's mode as it is
  INT doubleClicks;      // nonzero: the window class gets double clicks
  UINT iconId;           // low 16 bits: the window icon's resource id
};

constexpr int kFrameTextMax = 260;

class CFrameApp {
 public:
  explicit CFrameApp(const FrameConfig* config);
  CFrameApp(const CFrameApp&) = delete;
  CFrameApp& operator=(const CFrameApp&) = delete;

  // The frame's own operations, the hooks a derived class overrides, the
  // window procedure, and the destructor last: the order of the frame's
  // table of virtual functions on the device, which a derived class
  // compiled against it expects. Add none in between.
  virtual HRESULT Run();
  virtual HRESULT RequestQuit();
  virtual HRESULT RequestMinimize();
  virtual HRESULT SkipFrames(DWORD count);
  virtual HRESULT ChangeDisplayMode(DWORD mode);
  virtual HRESULT SetError(LPCWSTR text, HRESULT code);
  virtual HRESULT OnInit();
  virtual HRESULT OnExit();
  virtual HRESULT OnCreateSurfaces(CGapiDisplay* display, HINSTANCE instance);
  virtual HRESULT OnFrame(CGapiSurface* backBuffer, DWORD frameFlags);
  virtual HRESULT OnKeyDown(DWORD key, GDKEYLIST* keys);
  virtual HRESULT OnKeyUp(DWORD key, GDKEYLIST* keys);
  virtual HRESULT OnStylusDown(LONG x, LONG y);
  virtual HRESULT OnStylusUp(LONG x, LONG y);
  virtual HRESULT OnStylusDoubleClick(LONG x, LONG y);
  virtual HRESULT OnStylusMove(LONG x, LONG y);
  virtual LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  virtual ~CFrameApp();

  // The steps of Run.
  HRESULT CreateMainWindow();
  HRESULT OpenFrameDisplay();
  HRESULT CloseFrameDisplay();
  HRESULT DestroyMainWindow();

  // The mode the display is (to be) set to; readable from either thread.
  DWORD DisplayMode() const;

  // Shared between the main thread and the render thread: every word is
  // read afresh at each test. Sequentially consistent, so that the
  // minimise handshake's store of suspendPending is seen no later than its
  // store of active.
  HWND hwnd;
  std::atomic<int32_t> active;
  std::atomic<int32_t> modeChangePending;
  std::atomic<int32_t> minimizePending;
  std::atomic<uint32_t> framesToSkip;
  HANDLE threadHandle;
  std::atomic<int32_t> quitRequested;
  std::atomic<int32_t> suspendPending;
  HANDLE threadDoneEvent;
  HANDLE suspendedEvent;
  WCHAR errorText[kFrameTextMax];
  WCHAR windowClassName[kFrameTextMax];
  FrameConfig config;
  CGapiDisplay display;
  CGapiSurface backBuffer;
  CGapiInput input;
  CGapiTimer timer;
};

// The render thread's entry; its parameter is the CFrameApp.
DWORD WINAPI RenderThreadMain(LPVOID parameter);

// Hides (on) or shows the taskbar, start icon and input-panel button and
// sizes the window to the screen.
HRESULT SetFullScreen(HWND window, BOOL on);

// The main window class's procedure: hands every message from WM_CREATE on
// to the WindowProc of the application that created the window.
LRESULT CALLBACK StaticWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

#endif
