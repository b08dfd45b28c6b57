// A watcher of the drink log that does nothing: the program as it was
// before it kept its store as the log changes, saving at its end alone.
// Alone in its file and outside the estimator's library, so that only a
// test that asks for it links it.
#include "estimator/LogWatch.h"

void StartWatching(DrinkLog*) {}

void WatchLog(const DrinkLog&) {}
