// The model as its rules are written, every loop run in full in 64 bits:
// the oracle that the chart's samples and the report's series are held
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

// The minute at which the body and the standard count a drink: a day later
// for one listed after the first at an earlier minute.
inline int64_t CountedMinute(const DrinkLog& log, int i) {
  const int64_t minute = log.drinks[i].timeMinutes;
  return i > 0 && minute < log.drinks[0].timeMinutes ? minute + 1440 : minute;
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
    drinks.back().s = CountedMinute(log, i) / 5 - log.drinks[0].timeMinutes / 5;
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

// The standard estimate walked minute by minute, from the earliest drink
// to `last`: the pool in units of 1 / (2 r w) mg/L, so that a drink of g
// grams adds 2 g 10^6 and a minute takes 5 r w (2.5 mg/L) away, never
// below empty. pool[m - first] is the pool at minute m, after the drinks of
// that minute; between two minutes it only falls.
struct StandardWalk {
  int64_t unitsPerMgPerLitre;
  int64_t first;
  std::vector<int64_t> pool;

  int64_t At(int64_t minute) const {
    return minute < first ? 0 : pool[size_t(std::min<int64_t>(minute - first, pool.size() - 1))];
  }
  // The last minute at which the pool is at or above mgPerLitre (above 0
  // for 0), first - 1 when none is.
  int64_t LastAtOrAbove(int64_t mgPerLitre) const {
    const int64_t units = std::max<int64_t>(mgPerLitre * unitsPerMgPerLitre, 1);
    for (int64_t i = int64_t(pool.size()) - 1; i >= 0; --i) {
      if (pool[size_t(i)] >= units) return first + i;
    }
    return first - 1;
  }
};

inline StandardWalk Standard(const DrinkLog& log, int64_t last) {
  const int64_t rw = (log.sex == 1 ? 680 : 550) * int64_t(log.weightKg);
  StandardWalk walk{2 * rw, last, {}};
  for (int i = 0; i < log.drinkCount; ++i) walk.first = std::min(walk.first, CountedMinute(log, i));
  int64_t pool = 0;
  for (int64_t m = walk.first; m <= last; ++m) {
    pool = std::max<int64_t>(0, pool - 5 * rw);
    for (int i = 0; i < log.drinkCount; ++i) {
      if (CountedMinute(log, i) == m && log.drinks[i].grams > 0)
        pool += 2 * int64_t(log.drinks[i].grams) * 1000000;
    }
    walk.pool.push_back(pool);
  }
  return walk;
}

// The standard's steps 0 to end - 1 of five minutes from the first drink's
// minute: the largest pool of each step's minutes, rounded up to mg/L.
inline std::vector<int64_t> StandardSteps(const DrinkLog& log, int64_t end) {
  const int64_t origin = log.drinks[0].timeMinutes;
  const StandardWalk walk = Standard(log, origin + 5 * end);
  std::vector<int64_t> steps;
  for (int64_t k = 0; k < end; ++k) {
    int64_t largest = 0;
    for (int64_t m = origin + 5 * k; m < origin + 5 * k + 5; ++m)
      largest = std::max(largest, walk.At(m));
    steps.push_back((largest + walk.unitsPerMgPerLitre - 1) / walk.unitsPerMgPerLitre);
  }
  return steps;
}

}  // namespace literal

#endif
