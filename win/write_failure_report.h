// A registry write that failed, told to the user: on a desktop no one reads
// the program's error output. The first failure of a run shows a message
// box on a thread of its own, so that no writer (the render thread, a
// session that is ending) waits for the user; the later ones add nothing.
#ifndef TIPSOGRAPH_WIN_WRITE_FAILURE_REPORT_H
#define TIPSOGRAPH_WIN_WRITE_FAILURE_REPORT_H

#include <windows.h>

namespace tipsograph_win {

// error: the registry call's result.
void ReportWriteFailure(LONG error);

}  // namespace tipsograph_win

#endif
