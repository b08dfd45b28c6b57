// The device's watcher of the drink log: nobody. Alone in its file, so that
// a program that links a watcher of its own never pulls this one in.
#include "estimator/LogWatch.h"

void StartWatching(DrinkLog*) {}

void WatchLog(const DrinkLog&) {}
