/*
 * Turns the page's requests into changes of the log, checking each value before it is stored. A
 * drink's clock minute is first moved onto the list's running minutes, which may pass 1439. A
 * refused value returns with the log untouched.
 */
#include "page_requests.h"

#include <cstdint>

#include "DrinkText.h"

namespace {

constexpr int32_t kMinutesPerDay = 1440;
constexpr int64_t kNanolitresPerMillilitre = 1000000;

int32_t ClampToInt32(int64_t value) {
  if (value < INT32_MIN) return INT32_MIN;
  if (value > INT32_MAX) return INT32_MAX;
  return int32_t(value);
}

}  // namespace

int32_t QuickDrinkGrams(const QuickDrink& drink) {
  // A beer goes in as 330000000 nanolitres and 500: its 50 tenths of a per cent become hundredths.
  return int32_t(GramsOfVolume(int64_t(drink.millilitres) * kNanolitresPerMillilitre,
                               int64_t(drink.strengthTenths) * 10));
}

int32_t EveningMinute(const DrinkLog& log, int32_t clockMinute) {
  if (log.drinkCount <= 0) return clockMinute;
  // A loaded first minute can be anything: worked out in 64 bits.
  const int64_t first = log.drinks[0].timeMinutes;
  // The remainder keeps the dividend's sign, hence the day added below: first 1380, clock 30 gives
  // -1350, then 90, and the drink lands at 1470.
  int64_t after = (int64_t(clockMinute) - first) % kMinutesPerDay;
  if (after < 0) after += kMinutesPerDay;
  // A first minute near INT32_MAX plus up to 1439 would not fit.
  return ClampToInt32(first + after);
}

bool ValidLimit(int32_t limit) {
  return limit >= 0 && limit <= kMostLimit && limit % kLimitStep == 0;
}

void ApplyPageRequest(DrinkLog* log, const platform::web::PageRequest& request) {
  using Kind = platform::web::PageRequestKind;
  const int32_t value = request.value;
  switch (request.kind) {
    case Kind::kDrink:
      if (value < 0 || value >= kMinutesPerDay) return;
      if (request.grams < kMinGrams || request.grams > kMaxGrams) return;
      // As the add button appends, with the meal square's state; the
      // panel's own values stay as they are.
      AppendDrink(log, {EveningMinute(*log, value), request.grams, log->editWithMeal});
      return;
    case Kind::kNewEvening:
      ResetDrinkLog(log);
      return;
    case Kind::kSex:
      if (value == kMan || value == kWoman) log->sex = value;
      return;
    case Kind::kWeight:
      if (value >= kLeastTypedWeightKg && value <= kMaxWeightKg) log->weightKg = value;
      return;
    case Kind::kLimit:
      if (ValidLimit(value)) log->limit = value;
      return;
  }
}
