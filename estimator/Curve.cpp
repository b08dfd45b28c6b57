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
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <limits>

#include "estimator/DrinkShape.h"
#include "estimator/TipsographApp.h"

namespace {

constexpr int64_t kChartHeight = 200;  // pixels from the floor to the peak

int32_t ClampToInt32(int64_t value) {
  return int32_t(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                     std::numeric_limits<int32_t>::max()));
}

// Division of 32-bit numbers by one divisor, by a multiply: the divisor's
// reciprocal as a 64-bit fraction rounded up, m = ceil(2^64 / p). For any
// x < 2^32, m * x / 2^64 exceeds x / p by less than 2^-32, while x / p
// falls short of the next integer by at least 1 / p > 2^-32: the truncated
// product is the truncated quotient. A divisor of 1 divides nothing.
__extension__ typedef unsigned __int128 Wide;
class Reciprocal {
 public:
  explicit Reciprocal(uint32_t p)
      : p_(p), m_(p > 1 ? std::numeric_limits<uint64_t>::max() / p + 1 : 0) {}
  uint32_t Divide(uint32_t x) const { return p_ > 1 ? uint32_t((Wide(m_) * x) >> 64) : x; }

 private:
  uint32_t p_;
  uint64_t m_;
};

// The quotient and remainder of u by den, for u >= 0, den > 0. The
// absorption's two step counts are divided by as constants (a multiply),
// and a start at 0 or at den needs no division at all: the divisions of a
// drink's set-up cost more than its steps.
struct QuotientRemainder {
  int32_t q, r;
};
inline QuotientRemainder Divide(int32_t u, int32_t den) {
  if (u == 0) return {0, 0};
  if (u == den) return {1, 0};
  if (den == 9) return {u / 9, u % 9};
  if (den == 18) return {u / 18, u % 18};
  return {u / den, u % den};
}

// out[t] += ((m + t) * d) / den for t = 0 .. count - 1, with C's division
// (truncated towards zero), by stepping the quotient and its remainder.
// The products (m + count - 1) * |d| must fit in 32 bits; m >= 0, den > 0.
void AddRisingQuotients(int32_t* out, int32_t count, int32_t m, int32_t d, int32_t den) {
  // For m >= 0 the quotient of a negative d is that of |d|, negated.
  const int32_t sign = d < 0 ? -1 : 1;
  const int32_t magnitude = d < 0 ? -d : d;
  const auto [dq, dr] = Divide(magnitude, den);
  auto [q, r] = Divide(m * magnitude, den);
  for (int32_t t = 0; t < count; ++t) {
    out[t] += sign * q;
    q += dq;
    r += dr;
    if (r >= den) {
      r -= den;
      ++q;
    }
  }
}

// out[t] += ((m - t) * d) / den for t = 0 .. count - 1, with m - count + 1
// >= 0 and d >= 0; m * d must fit in 32 bits, den > 0.
//
// The fall is most of a heavy log's steps: four of them are stepped side
// by side, each lane four steps at a time. Four steps move the product by
// 4d, whose quotient and remainder are dq4 and dr4 < den, so that a lane's
// remainder borrows at most once a stride, which a mask takes without a
// branch. (A lane's stepping past the end is never added.)
typedef int32_t Lanes4 __attribute__((vector_size(16)));

void AddFallingQuotients(int32_t* out, int32_t count, int32_t m, int32_t d, int32_t den) {
  const auto [dq, dr] = Divide(d, den);
  // The fall of a drink inside the window starts at its full height.
  auto [q, r] = m == den ? QuotientRemainder{d, 0} : Divide(m * d, den);
  int32_t t = 0;
  if (count >= 8) {
    Lanes4 qs, rs;
    for (int lane = 0; lane < 4; ++lane) {
      qs[lane] = q;
      rs[lane] = r;
      q -= dq;
      r -= dr;
      if (r < 0) {
        r += den;
        --q;
      }
    }
    // 4 dr < 4 den: at most three dens come out of it. With the products
    // of the fall inside 32 bits, den and d are far under 2^29.
    int32_t dq4 = 4 * dq, dr4 = 4 * dr;
    while (dr4 >= den) {
      dr4 -= den;
      ++dq4;
    }
    for (; t + 4 <= count; t += 4) {
      Lanes4 sum;
      std::memcpy(&sum, out + t, sizeof sum);
      sum += qs;
      std::memcpy(out + t, &sum, sizeof sum);
      rs -= dr4;
      const Lanes4 borrow = rs < 0;  // -1 where the remainder went below 0
      rs += den & borrow;
      qs += borrow - dq4;
    }
    q = qs[0];
    r = rs[0];
  }
  for (; t < count; ++t) {
    out[t] += q;
    q -= dq;
    r -= dr;
    if (r < 0) {
      r += den;
      --q;
    }
  }
}

// Adds one drink to the samples. origin is the first drink's step of the
// day. Only the steps inside the window are visited, so the work is at
// most a + 100 additions whatever the drink holds.
void AddDrink(const DrinkEntry& drink, int32_t sex, int32_t weightKg, int64_t origin,
              int32_t samples[kCurveSteps]) {
  // A weight of 0 kg or less is no person: the drink adds nothing (the
  // weight buttons stop at 0, where the curve lies flat on the floor).
  // Negative grams (only from a hand-edited store) give a negative height,
  // as the distribution computes it; the absorption then lowers the samples
  // and there is no elimination phase.
  DrinkShape shape;
  if (!ShapeOfDrink(drink, sex, weightKg, origin, &shape)) return;
  const int64_t d = shape.d, a = shape.a, n = shape.n, s = shape.s;

  // Absorption: step s + i for i = 0 .. a - 1, inside 0 .. 99.
  const int64_t iFirst = std::max<int64_t>(0, -s);
  const int64_t iLast = std::min(a - 1, kCurveSteps - 1 - s);
  // Elimination: step s + a + j for j = 0 .. n - 1, inside 0 .. 99.
  const int64_t e = s + a;
  const int64_t jFirst = std::max<int64_t>(0, -e);
  const int64_t jLast = std::min(n - 1, kCurveSteps - 1 - e);

  // Every product below is at most |d| times max(a, n). When that fits in
  // 32 bits (any weight above a few kilograms) the quotients are stepped in
  // 32 bits instead of divided at every step: the same truncated values.
  if (std::abs(d) * std::max(a, n) <= std::numeric_limits<int32_t>::max()) {
    const int32_t d32 = int32_t(d);
    if (iFirst <= iLast) {
      AddRisingQuotients(samples + s + iFirst, int32_t(iLast - iFirst + 1), int32_t(iFirst), d32,
                         int32_t(a));
    }
    if (jFirst <= jLast) {
      AddFallingQuotients(samples + e + jFirst, int32_t(jLast - jFirst + 1), int32_t(n - jFirst),
                          d32, int32_t(n));
    }
    return;
  }
  for (int64_t i = iFirst; i <= iLast; ++i) samples[s + i] += int32_t((i * d) / a);
  for (int64_t j = jFirst; j <= jLast; ++j) samples[e + j] += int32_t(((n - j) * d) / n);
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
    for (int32_t i = 0; i < count; ++i)
      AddDrink(log.drinks[i], log.sex, log.weightKg, origin, samples);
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
  // Samples below zero (negative grams) stay on the floor. Every sample is
  // at most the peak, so each height is a quotient from 0 to 200; while the
  // peak times 200 fits in 32 bits (any log the controls can make) the
  // divisions are done in 32 bits, which is cheaper and truncates the same.
  if (int64_t(peak) * kChartHeight <= std::numeric_limits<uint32_t>::max()) {
    const Reciprocal divisor{uint32_t(peak)};
    for (int k = 0; k < kCurveSteps; ++k) {
      heights[k] = samples[k] > 0
                       ? int32_t(divisor.Divide(uint32_t(samples[k]) * uint32_t(kChartHeight)))
                       : 0;
    }
  } else {
    for (int k = 0; k < kCurveSteps; ++k) {
      heights[k] = int32_t(
          std::clamp<int64_t>((int64_t(samples[k]) * kChartHeight) / peak, 0, kChartHeight));
    }
  }
  limitHeight = ClampToInt32((int64_t(log.limit) * kChartHeight) / peak);
}
