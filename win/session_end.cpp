#include "session_end.h"

namespace tipsograph_win {
namespace {

constexpr wchar_t kProgramProcedure[] = L"Tipsograph.ProgramProcedure";

void (*g_save)() = nullptr;

LRESULT CALLBACK SessionEndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto program = reinterpret_cast<WNDPROC>(GetPropW(window, kProgramProcedure));
  switch (message) {
    case WM_QUERYENDSESSION:
      // Nothing to ask the user: what they entered is saved as it changes.
      return TRUE;
    case WM_ENDSESSION:
      // The process may be ended the moment this returns.
      if (wParam) {
        if (g_save != nullptr) g_save();
        RegFlushKey(HKEY_CURRENT_USER);
      }
      return 0;
    case WM_NCDESTROY:
      RemovePropW(window, kProgramProcedure);
      break;
    default:
      break;
  }
  return CallWindowProcW(program, window, message, wParam, lParam);
}

}  // namespace

void SetSessionEndSave(void (*save)()) {
  g_save = save;
}

void AnswerSessionEnd(HWND window) {
  const LONG_PTR program = GetWindowLongPtrW(window, GWLP_WNDPROC);
  if (program == 0 || !SetPropW(window, kProgramProcedure, reinterpret_cast<HANDLE>(program))) {
    return;
  }
  SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SessionEndProc));
}

}  // namespace tipsograph_win
