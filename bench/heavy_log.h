// The heaviest evening the controls allow at a common weight: sixteen
// drinks of 200 g, a quarter of an hour apart from 18:00, for a woman of
// 40 kg. The report and the web watcher are measured on it.
#ifndef TIPSOGRAPH_BENCH_HEAVY_LOG_H
#define TIPSOGRAPH_BENCH_HEAVY_LOG_H

#include "estimator/TipsographApp.h"

namespace bench {

inline DrinkLog SixteenHeavyDrinks() {
  DrinkLog log{};
  log.sex = 0;
  log.weightKg = 40;
  log.limit = 500;
  log.drinkCount = kMaxDrinks;
  for (int i = 0; i < kMaxDrinks; ++i) log.drinks[i] = {1080 + 15 * i, 200, i % 2};
  return log;
}

}  // namespace bench

#endif
