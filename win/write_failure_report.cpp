#define TIPSOGRAPH_WIN_DESKTOP_CALLS
#include "write_failure_report.h"

#include <cwchar>

namespace tipsograph_win {
namespace {

// The report is made under the lock, so that the end's wait, which takes it
// too, finds the box's thread of a report begun on another thread before it.
SRWLOCK g_lock = SRWLOCK_INIT;
bool g_reported = false;
HANDLE g_boxThread = nullptr;
wchar_t g_text[768];

DWORD WINAPI ShowBox(LPVOID) {
  MessageBoxW(nullptr, g_text, L"Tipsograph",
              MB_OK | MB_ICONWARNING | MB_SETFOREGROUND | MB_TOPMOST);
  return 0;
}

}  // namespace

void ReportWriteFailure(LONG error) {
  AcquireSRWLockExclusive(&g_lock);
  if (!g_reported) {
    g_reported = true;
    wchar_t reason[256] = {};
    if (FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       DWORD(error), 0, reason, 256, nullptr) == 0) {
      std::swprintf(reason, 256, L"error %ld", long(error));
    }
    std::swprintf(g_text, sizeof g_text / sizeof g_text[0],
                  L"Tipsograph could not save your drinks and settings in the registry "
                  L"(HKEY_CURRENT_USER\\Software\\Morvel\\Tipsograph).\n\n%ls\n"
                  L"What you enter now may be missing the next time Tipsograph starts.",
                  reason);
    g_boxThread = CreateThread(nullptr, 0, ShowBox, nullptr, 0, nullptr);
  }
  ReleaseSRWLockExclusive(&g_lock);
}

void AwaitWriteFailureReport() {
  AcquireSRWLockExclusive(&g_lock);
  HANDLE thread = g_boxThread;
  ReleaseSRWLockExclusive(&g_lock);
  if (thread != nullptr) WaitForSingleObject(thread, INFINITE);
}

}  // namespace tipsograph_win
