// The application object and drink logs as the estimator's tests make them.
#ifndef TIPSOGRAPH_TESTS_SUPPORT_APP_FIXTURE_H
#define TIPSOGRAPH_TESTS_SUPPORT_APP_FIXTURE_H

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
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

// A log of the drinks, in list order, at the program's limit, with the
// first start's panel.
inline DrinkLog LogOf(int32_t sex, int32_t weightKg, const std::vector<DrinkEntry>& drinks) {
  DrinkLog log = kFirstStartLog;
  log.sex = sex;
  log.weightKg = weightKg;
  log.limit = 500;
  log.drinkCount = int32_t(std::min(drinks.size(), size_t(kMaxDrinks)));
  std::copy(drinks.begin(), drinks.begin() + log.drinkCount, log.drinks);
  return log;
}

}  // namespace testsupport

// Two logs are the same when every field is, the list up to its count: the
// entries past the count are no part of the log. (Beside DrinkLog, so that
// the tests' assertions find them.)
inline bool operator==(DrinkLog a, DrinkLog b) {
  for (DrinkLog* log : {&a, &b}) {
    if (log->drinkCount >= 0 && log->drinkCount <= kMaxDrinks) {
      std::fill(log->drinks + log->drinkCount, log->drinks + kMaxDrinks, DrinkEntry{});
    }
  }
  static_assert(sizeof(DrinkLog) == sizeof(int32_t) * (3 * kMaxDrinks + 7), "nothing unseen");
  return std::memcmp(&a, &b, sizeof a) == 0;
}

inline std::ostream& operator<<(std::ostream& out, const DrinkLog& log) {
  out << "{drinks";
  for (int i = 0; i < log.drinkCount && i < kMaxDrinks; ++i) {
    const DrinkEntry& d = log.drinks[i];
    out << " " << d.timeMinutes << "/" << d.grams << "/" << d.withMeal;
  }
  return out << "; sex " << log.sex << ", " << log.weightKg << " kg, limit " << log.limit
             << "; editor " << log.editTime << " min, " << log.editGrams << " g, meal "
             << log.editWithMeal << "}";
}

#endif
