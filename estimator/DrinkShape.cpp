#include "estimator/DrinkShape.h"

#include <algorithm>

bool ShapeOfDrink(const DrinkEntry& drink, int32_t sex, int32_t weightKg, int64_t origin,
                  DrinkShape* shape) {
  if (weightKg <= 0) return false;
  // Only 1 counts as a man and as a meal; any other stored value does not.
  const bool withMeal = drink.withMeal == 1;
  int64_t factor = 660;  // distribution factor, in thousandths
  if (sex == 1) factor += 90;
  if (withMeal) factor += 200;
  shape->d = std::clamp((int64_t(drink.grams) * 1000000) / (int64_t(weightKg) * factor),
                        -kMaxFullHeight, kMaxFullHeight);
  shape->a = withMeal ? 18 : 9;
  shape->n = (shape->d * 12) / 100;
  // Each time is divided by 5 on its own, as the chart's axis does.
  shape->s = int64_t(drink.timeMinutes / 5) - origin;
  return true;
}
