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

void AddRise(const DrinkShape& shape, int32_t* samples, int64_t count) {
  const int64_t iFirst = std::max<int64_t>(0, -shape.s);
  const int64_t iLast = std::min(shape.a - 1, count - 1 - shape.s);
  for (int64_t i = iFirst; i <= iLast; ++i) {
    samples[shape.s + i] += int32_t((i * shape.d) / shape.a);
  }
}

void AddOwnFall(const DrinkShape& shape, int32_t* samples, int64_t count) {
  const int64_t e = shape.Peak(), n = shape.n;
  const int64_t jFirst = std::max<int64_t>(0, -e);
  const int64_t jLast = std::min(n - 1, count - 1 - e);
  for (int64_t j = jFirst; j <= jLast; ++j) samples[e + j] += int32_t(((n - j) * shape.d) / n);
}
