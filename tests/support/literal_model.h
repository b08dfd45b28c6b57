// The model as its rules are written, every loop run in full in 64 bits:
// the oracle that the chart's samples and the report's two series are held
// to. It has none of the product's bounds (the steps outside the window are
// walked too) and no clamp of a drink's height, so it is meant for logs the
// controls can make and a little beyond them.
#ifndef TIPSOGRAPH_TESTS_SUPPORT_LITERAL_MODEL_H
#define TIPSOGRAPH_TESTS_SUPPORT_LITERAL_MODEL_H

#include <algorithm>
#include <cstdint>
#include <vector>

#include "estimator/DrinkLog.h"

namespace literal {

// One drink: full height d, absorption steps a, elimination steps n, first
// step s counted from the first drink in the list.
struct Drink {
  int64_t d, a, n, s;
};

inline Drink DrinkOf(const DrinkLog& log, const DrinkEntry& drink) {
  const int64_t f = 660 + (log.sex == 1 ? 90 : 0) + (drink.withMeal == 1 ? 200 : 0);
  const int64_t d = (int64_t(drink.grams) * 1000000) / (int64_t(log.weightKg) * f);
  const int64_t a = drink.withMeal == 1 ? 18 : 9;
  return {d, a, (d * 12) / 100, drink.timeMinutes / 5 - log.drinks[0].timeMinutes / 5};
}

// The chart's model at steps 0 to end - 1: every drink's rise (i d) / a and
// its own fall ((n - j) d) / n, added. No person (0 kg or less): nothing.
inline std::vector<int64_t> Chart(const DrinkLog& log, int64_t end) {
  std::vector<int64_t> steps(size_t(end), 0);
  if (log.weightKg <= 0) return steps;
  auto add = [&](int64_t k, int64_t value) {
    if (k >= 0 && k < end) steps[size_t(k)] += value;
  };
  for (int i = 0; i < log.drinkCount; ++i) {
    const auto [d, a, n, s] = DrinkOf(log, log.drinks[i]);
    for (int64_t k = 0; k < a; ++k) add(s + k, (k * d) / a);
    for (int64_t j = 0; j < n; ++j) add(s + a + j, ((n - j) * d) / n);
  }
  return steps;
}

// One body at steps 0 to end - 1, walked from the earliest drink: each
// drink's rise as on the chart, its full height joining one pool at step
// s + a, the step's value the pool / 12 plus the rises, then 100 twelfths
// less in the pool. Drinks of 0 mg/L or less add nothing.
inline std::vector<int64_t> Body(const DrinkLog& log, int64_t end) {
  std::vector<Drink> drinks;
  int64_t start = 0;
  for (int i = 0; i < log.drinkCount; ++i) {
    drinks.push_back(DrinkOf(log, log.drinks[i]));
    start = std::min(start, drinks.back().s);
  }
  std::vector<int64_t> steps;
  int64_t pool = 0;
  for (int64_t k = start; k < end; ++k) {
    int64_t rising = 0;
    for (const Drink& x : drinks) {
      if (x.d <= 0) continue;
      if (k == x.s + x.a) pool += 12 * x.d;
      if (k >= x.s && k < x.s + x.a) rising += ((k - x.s) * x.d) / x.a;
    }
    if (k >= 0) steps.push_back(pool / 12 + rising);
    pool = std::max<int64_t>(0, pool - 100);
  }
  return steps;
}

}  // namespace literal

#endif
