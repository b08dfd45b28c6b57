// One drink as the model sees it: its full height, its absorption and
// elimination steps and its first step, worked out once with the device's
// arithmetic (truncating division, every product formed in full before its
// division, in 64 bits so that no stored value can overflow them), and what
// it adds to a series of steps. The chart's hundred steps, the report's
// continuation of them and the report's body all read a drink through this.
#ifndef TIPSOGRAPH_ESTIMATOR_DRINKSHAPE_H
#define TIPSOGRAPH_ESTIMATOR_DRINKSHAPE_H

#include <cstdint>
#include <limits>

#include "estimator/TipsographApp.h"

// A drink's full height is held to this, so that the sixteen contributions
// to a step always add up inside 32 bits. The controls (up to 200 g, down
// to 1 kg) reach at most about 303000 mg/L; only a hand-edited store gets
// near it, and its curve then shows the drink at this height.
constexpr int64_t kMaxFullHeight = std::numeric_limits<int32_t>::max() / kMaxDrinks;
static_assert(kMaxFullHeight * kMaxDrinks <= std::numeric_limits<int32_t>::max());

struct DrinkShape {
  int64_t d = 0;  // full height, mg/L (negative for negative grams)
  int64_t a = 0;  // absorption steps: 18 with a meal, else 9
  int64_t n = 0;  // elimination steps on the chart (0 or less: none)
  int64_t s = 0;  // first step, counted from the first drink's
  // The step at which the rise ends and the full height is reached.
  int64_t Peak() const { return s + a; }
  // The first step from which the drink adds nothing to the chart.
  int64_t ChartEnd() const { return s + a + (n > 0 ? n : 0); }
};

// The first drink's five-minute step of the day: the chart's step 0.
inline int64_t OriginStep(const DrinkLog& log) { return log.drinks[0].timeMinutes / 5; }

// The shape of one drink for a person, relative to the step origin. A weight
// of 0 kg or less is no person: it has no shape (false).
bool ShapeOfDrink(const DrinkEntry& drink, int32_t sex, int32_t weightKg, int64_t origin,
                  DrinkShape* shape);

// Adds the drink's rise, (i x d) / a at steps s + i for i = 0 to a - 1, to
// the steps of samples[0 .. count - 1] that it reaches. Only those steps are
// visited, so a drink far outside them costs nothing.
void AddRise(const DrinkShape& shape, int32_t* samples, int64_t count);

// Adds the chart's fall of the drink on its own, ((n - j) x d) / n at step
// s + a + j for j = 0 to n - 1, likewise: the first adds d, the last d / n,
// about 100 mg/L an hour.
void AddOwnFall(const DrinkShape& shape, int32_t* samples, int64_t count);

#endif
