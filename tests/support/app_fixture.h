// The application object and drink logs as the estimator's tests make them.
#ifndef TIPSOGRAPH_TESTS_SUPPORT_APP_FIXTURE_H
#define TIPSOGRAPH_TESTS_SUPPORT_APP_FIXTURE_H

#include <algorithm>
#include <memory>
#include <vector>

#include "app/TipsographConfig.h"
#include "estimator/TipsographApp.h"

namespace testsupport {

// Configured as the program is; a test opens no window or display with it.
inline std::unique_ptr<CTipsographApp> MakeApp() {
  const FrameConfig config = TipsographConfig(nullptr);
  return std::make_unique<CTipsographApp>(&config);
}

// A log of the drinks, in list order, at the program's limit.
inline DrinkLogView LogOf(int32_t sex, int32_t weightKg, const std::vector<DrinkEntry>& drinks) {
  DrinkLogView log{};
  log.sex = sex;
  log.weightKg = weightKg;
  log.limit = 500;
  log.drinkCount = int32_t(std::min(drinks.size(), size_t(kMaxDrinks)));
  std::copy(drinks.begin(), drinks.begin() + log.drinkCount, log.drinks);
  return log;
}

}  // namespace testsupport

#endif
