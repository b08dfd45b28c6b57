// The user's session ending under the program (a logoff, a shutdown, an
// update's restart): Windows asks each top-level window whether the session
// may end, tells it that it ends, and may end the process as soon as the
// window has answered, with no exit save. The handheld program knows no
// such message; its main window answers here for it.
#ifndef TIPSOGRAPH_WIN_SESSION_END_H
#define TIPSOGRAPH_WIN_SESSION_END_H

#include <windows.h>

namespace tipsograph_win {

// What keeps the program's state as the session ends; called on the
// window's thread before the window answers, and the user's registry is
// flushed after it.
void SetSessionEndSave(void (*save)());

// window, the program's main window, agrees that the session may end, and
// when it ends saves and flushes before it answers.
void AnswerSessionEnd(HWND window);

}  // namespace tipsograph_win

#endif
