// The drink log as the program keeps it between runs: the settings
// "nbmoment", "data_0" ... "data_15", "weight" and "sex", read the way the
// program reads them at start.
#ifndef TIPSOGRAPH_ESTIMATOR_DRINKLOG_H
#define TIPSOGRAPH_ESTIMATOR_DRINKLOG_H

#include <functional>

#include "estimator/TipsographApp.h"

// Gives the text of the named setting in buffer (kSettingBufferSize bytes),
// as ReadSetting does; false when there is none.
using SettingSource = std::function<bool(const char* name, char* buffer)>;

// Fills log from the settings that source gives: the drinks, the weight and
// the sex as stored (no stored log: the first start's drink and person),
// the limit and the editor's starting values.
void LoadDrinkLog(const SettingSource& source, DrinkLogView* log);

#endif
