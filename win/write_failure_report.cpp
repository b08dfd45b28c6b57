#define TIPSOGRAPH_WIN_DESKTOP_CALLS
#include "write_failure_report.h"

#include <cwchar>

namespace tipsograph_win {
namespace {

LONG g_reported = 0;          // 1 once a failure has been reported
HANDLE g_boxThread = nullptr;  // written once, before the thread runs
wchar_t g_text[768];

DWORD WINAPI ShowBox(LPVOID) {
  MessageBoxW(nullptr, g_text, L"Tipsograph",
              MB_OK | MB_ICONWARNING | MB_SETFOREGROUND | MB_TOPMOST);
  return 0;
}

}  // namespace

void ReportWriteFailure(LONG error) {
  if (InterlockedCompareExchange(&g_reported, 1, 0) != 0) return;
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

void AwaitWriteFailureReport() {
  if (InterlockedCompareExchange(&g_reported, 1, 1) == 0 || g_boxThread == nullptr) return;
  WaitForSingleObject(g_boxThread, INFINITE);
}

}  // namespace tipsograph_win
