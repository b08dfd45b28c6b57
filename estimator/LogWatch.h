// Who else sees the drink log: the frame's copy of the log, every frame,
// handed over once the lock is let go. The device's program has nobody to
// tell (LogWatchNone.cpp); a program built for another host links its own
// watcher in place of that one. It runs on the render thread and must be
// cheap: it may not keep the frame waiting.
#ifndef TIPSOGRAPH_ESTIMATOR_LOGWATCH_H
#define TIPSOGRAPH_ESTIMATOR_LOGWATCH_H

#include "estimator/TipsographApp.h"

void WatchLog(const DrinkLog& log);

#endif
