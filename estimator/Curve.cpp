// The alcohol curve: each drink's rise over its absorption steps, its full
// height, and its fall of about 100 mg/L an hour, summed over the hundred
// five-minute steps that begin with the first drink in the list, then
// scaled so that the peak is the chart's 200 pixels.
//
// The arithmetic is the device's: truncating integer division, every
// product formed in full before its division. Products are formed in 64
// bits so that no stored value can overflow them; for every value the
// controls can enter the results are the same as in 32 bits.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "estimator/DrinkShape.h"
#include "estimator/TipsographApp.h"

namespace {

int32_t ClampToInt32(int64_t value) {
  return int32_t(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                     std::numeric_limits<int32_t>::max()));
}

}  // namespace

void CTipsographApp::ComputeCurve() {
  SnapshotLog();
  ComputeCurveFrom(frameLog);
}

void CTipsographApp::ComputeCurveFrom(const DrinkLog& log) {
  for (int32_t& sample : samples) sample = 0;

  const int32_t count = std::clamp<int32_t>(log.drinkCount, 0, kMaxDrinks);
  if (count > 0) {
    // The first drink in list order fixes the window, not the earliest, so
    // that adding a drink from before it never shifts the chart; such a
    // drink counts from the window's start on.
    const int64_t origin = OriginStep(log);
    for (int32_t i = 0; i < count; ++i) {
      // A weight of 0 kg or less is no person: the drink adds nothing (the
      // weight buttons stop at 0, where the curve lies flat on the floor).
      // Negative grams (only from a hand-edited store) give a negative
      // height, as the distribution computes it; the rise then lowers the
      // samples and there is no fall.
      DrinkShape shape;
      if (!ShapeOfDrink(log.drinks[i], log.sex, log.weightKg, origin, &shape)) continue;
      AddRise(shape, samples, kCurveSteps);
      AddOwnFall(shape, samples, kCurveSteps);
    }
  }

  peak = 0;
  for (int32_t sample : samples) peak = std::max(peak, sample);

  // Nothing above the floor: there is no curve to scale. The heights lie
  // on the floor and the limit infinitely far above the chart (no band).
  if (peak == 0) {
    for (int32_t& height : heights) height = 0;
    limitHeight = std::numeric_limits<int32_t>::max();
    return;
  }
  // Every sample is at most the peak, so each height is 0 to 200; samples
  // below zero (negative grams) stay on the floor.
  for (int k = 0; k < kCurveSteps; ++k) {
    heights[k] = samples[k] > 0 ? int32_t((int64_t(samples[k]) * kChartHeight) / peak) : 0;
  }
  limitHeight = ClampToInt32((int64_t(log.limit) * kChartHeight) / peak);
}
