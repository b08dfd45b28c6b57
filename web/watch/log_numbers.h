// The log in numbers for the page: which of its numbers, in which order,
// under which names. The watcher sends the numbers by this table and the
// program's description names them by it, so that a number added here
// reaches the page with its name and nothing else changes.
#ifndef TIPSOGRAPH_WEB_WATCH_LOG_NUMBERS_H
#define TIPSOGRAPH_WEB_WATCH_LOG_NUMBERS_H

#include <cstdint>
#include <iterator>

#include "estimator/DrinkLog.h"

struct LogNumber {
  const char* name;
  int32_t DrinkLog::*member;
};

struct DrinkNumber {
  const char* name;
  int32_t DrinkEntry::*member;
};

// First these, then the count of listed drinks, then each drink's.
inline constexpr LogNumber kLogNumbers[] = {{"sex", &DrinkLog::sex},
                                            {"weightKg", &DrinkLog::weightKg},
                                            {"limit", &DrinkLog::limit},
                                            {"editTime", &DrinkLog::editTime},
                                            {"editGrams", &DrinkLog::editGrams},
                                            {"editWithMeal", &DrinkLog::editWithMeal}};
inline constexpr char kCountName[] = "drinkCount";
inline constexpr DrinkNumber kDrinkNumbers[] = {{"timeMinutes", &DrinkEntry::timeMinutes},
                                                {"grams", &DrinkEntry::grams},
                                                {"withMeal", &DrinkEntry::withMeal}};

constexpr int kMostLogNumbers =
    int(std::size(kLogNumbers)) + 1 + kMaxDrinks * int(std::size(kDrinkNumbers));

// Writes the log's numbers into values (kMostLogNumbers of room); returns
// how many it wrote. A count out of range is sent as the drinks it lists.
int LogNumbers(const DrinkLog& log, int32_t* values);

#endif
