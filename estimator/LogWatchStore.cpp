// The program's watcher of the drink log on every host: the settings store,
// kept in step with the log as the frames see it.
#include "estimator/LogKeeper.h"
#include "estimator/LogWatch.h"

void StartWatching(DrinkLog* log) {
  KeepLogFrom(log);
}

void WatchLog(const DrinkLog& log) {
  KeepLog(log);
}

void TakeOutsideChanges(DrinkLog* /*live*/) {}
