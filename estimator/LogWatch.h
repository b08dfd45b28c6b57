// Who else sees the drink log: the log as it was loaded, once, before the
// first frame; the frame's copy of the log, every frame, handed over once
// the lock is let go; and the log as the program ends. The program's own
// watcher keeps the settings store in step with it (LogWatchStore.cpp); a
// form of the program with more to tell (the web page) links its own
// watcher in place of that one. WatchLog runs on the render thread (and
// once more as the program ends) and must be cheap: it may not keep the
// frame waiting.
#ifndef TIPSOGRAPH_ESTIMATOR_LOGWATCH_H
#define TIPSOGRAPH_ESTIMATOR_LOGWATCH_H

#include "estimator/TipsographApp.h"

// The live log, just loaded from the settings store; it lives as long as
// the application object. A watcher may set the panel's next drink to
// values it kept from an earlier run; the program's own leaves the log as
// loaded.
void StartWatching(DrinkLog* log);

void WatchLog(const DrinkLog& log);

// Changes asked of the live log from beside the screen (the web page's own
// controls), made as a frame takes its copy, under the log's lock, so that
// the frame and the watcher see them with the taps before them. The
// program's own watcher has none.
void TakeOutsideChanges(DrinkLog* live);

#endif
