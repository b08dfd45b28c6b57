// The drink log: the person, the drinks in list order and the panel's next
// drink, as one record. The application object is one (it derives from it),
// each frame draws from a copy of it, and the report reads one. Between runs
// it lives in the settings "nbmoment", "data_0" ... "data_15", "weight" and
// "sex", read the way the program reads them at start.
#ifndef TIPSOGRAPH_ESTIMATOR_DRINKLOG_H
#define TIPSOGRAPH_ESTIMATOR_DRINKLOG_H

#include <cstdint>
#include <functional>

struct DrinkEntry {
  int32_t timeMinutes;  // since midnight; past 1439 for a drink added after midnight
  int32_t grams;        // of pure alcohol
  int32_t withMeal;     // 1: taken with a meal; any other value: without
};

constexpr int kMaxDrinks = 16;

// The sex's values that the controls set.
constexpr int32_t kMan = 1;
constexpr int32_t kWoman = 0;

// How far the controls take the panel's grams and the person's weight.
constexpr int32_t kMinGrams = 0;
constexpr int32_t kMaxGrams = 200;
constexpr int32_t kMinWeightKg = 0;
constexpr int32_t kMaxWeightKg = 200;

// The settings that hold the log between runs: the count, each drink as
// "time/grams/meal" under the prefix followed by its place in the list, the
// weight and the sex.
inline constexpr char kCountSetting[] = "nbmoment";
inline constexpr char kDrinkSettingPrefix[] = "data_";
inline constexpr char kWeightSetting[] = "weight";
inline constexpr char kSexSetting[] = "sex";

struct DrinkLog {
  DrinkEntry drinks[kMaxDrinks];
  int32_t drinkCount;
  int32_t sex;       // kMan, any other value female
  int32_t weightKg;
  int32_t limit;     // mg/L
  // The panel's next drink.
  int32_t editTime;
  int32_t editGrams;
  int32_t editWithMeal;
};

// What a first start shows: one drink of 20 g with a meal at 12:15 for a
// man of 70 kg, the 0.5 g/L limit, and the panel at 12:00, 10 g, with a
// meal. A missing or unreadable person falls back to its person.
constexpr DrinkLog kFirstStartLog = {
    {{735, 20, 1}}, 1, 1, 70, 500, 720, 10, 1};

// Appends drink to the end of the list, as the add button does: the entry
// first, then the count that makes it part of the list. A full list is
// left as it is: false.
bool AppendDrink(DrinkLog* log, const DrinkEntry& drink);

// RESET: no drinks, the first start's person and the panel's first grams
// and meal; the panel keeps its time.
void ResetDrinkLog(DrinkLog* log);

// Gives the text of the named setting in buffer (kSettingBufferSize bytes),
// as ReadSetting does; false when there is none.
using SettingSource = std::function<bool(const char* name, char* buffer)>;

// The log that source's settings hold: the drinks, the weight and the sex
// as stored (no stored log: the first start's), the limit and the panel's
// starting values.
DrinkLog LoadDrinkLog(const SettingSource& source);

// Writes the log's drinks, weight and sex to the settings store, in the form
// LoadDrinkLog reads: "nbmoment", then "data_0" ... up to the count, then
// "weight" and "sex". The panel is not kept.
void SaveDrinkLog(const DrinkLog& log);

#endif
