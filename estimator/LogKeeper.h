// The settings store kept in step with the drink log: the drinks, the
// weight and the sex are written whenever they change, not only as the
// program ends, so that a program that never reaches its exit save (killed,
// or its session ended under it) keeps all but the last moment's taps. The
// store takes the values at once; where it commits lazily, the burst of
// values one change writes reaches the disk together, a moment later.
#ifndef TIPSOGRAPH_ESTIMATOR_LOGKEEPER_H
#define TIPSOGRAPH_ESTIMATOR_LOGKEEPER_H

#include "estimator/DrinkLog.h"

// Whether two logs are stored alike: the person and the drinks in the list.
// The panel and the limit are not stored, nor entries past the count.
bool SameStored(const DrinkLog& a, const DrinkLog& b);

// The live log, just loaded: the store holds it as it is.
void KeepLogFrom(const DrinkLog* live);

// Writes log (a copy of the live one, from any thread) when what is stored
// of it differs from what was last written. Before any KeepLogFrom, the
// first log given is taken as the one the store holds.
void KeepLog(const DrinkLog& log);

// Writes the live log as it stands, at once: for an end that leaves no time
// for the exit save. Only on the thread that changes the live log (which
// may therefore read it without its lock), while its application lives.
void KeepLiveLog();

#endif
