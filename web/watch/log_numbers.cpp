/*
 * Flattens a log into numbers by walking the name tables.
 */
#include "log_numbers.h"

#include <algorithm>

int LogNumbers(const DrinkLog& log, int32_t* values) {
  int n = 0;
  for (const LogNumber& number : kLogNumbers) values[n++] = log.*number.member;
  // Clamped first, so the loop stays inside drinks and values.
  const int32_t count = std::clamp<int32_t>(log.drinkCount, 0, kMaxDrinks);
  values[n++] = count;
  for (int i = 0; i < count; ++i) {
    for (const DrinkNumber& number : kDrinkNumbers) values[n++] = log.drinks[i].*number.member;
  }
  return n;
}
