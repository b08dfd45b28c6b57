// DrawLine: one pixel wide, both end points included. Clipping finds the
// visible steps of the whole line arithmetically, so a line of any length
// costs only its visible pixels and draws exactly the pixels it would draw
// on an endless surface.
#include "frame/gapikit.h"
#include "kit/kit_access.h"

#include <cstdlib>

namespace {

__extension__ typedef unsigned __int128 Wide;

// Step i of the major axis (0..du) moves the minor axis by
// floor((2 i dv + du) / (2 du)): the nearest row, halves rounded up.
struct Steps {
  int64_t du, dv;
  int64_t Minor(int64_t i) const {
    return int64_t((Wide(2) * Wide(i) * Wide(dv) + Wide(du)) / (Wide(2) * Wide(du)));
  }
};

// Smallest i in [lo, hi] with pred(i), pred monotone false..true; hi + 1 if
// none.
template <typename Pred>
int64_t FirstTrue(int64_t lo, int64_t hi, Pred pred) {
  int64_t a = lo, b = hi + 1;
  while (a < b) {
    int64_t m = a + (b - a) / 2;
    if (pred(m)) {
      b = m;
    } else {
      a = m + 1;
    }
  }
  return a;
}

}  // namespace

HRESULT CGapiSurface::DrawLine(LONG x1, LONG y1, LONG x2, LONG y2, COLORREF colour, DWORD /*flags*/,
                               const GDLINEFX* /*fx*/) {
  const kit::View v = KitAccess::ViewOf(*this);
  if (v.Empty()) return S_OK;
  const uint16_t c = kit::To565(colour);

  const int64_t dx = std::llabs(int64_t(x2) - x1), dy = std::llabs(int64_t(y2) - y1);
  const bool xMajor = dx >= dy;
  // u: the major axis, w: the minor one.
  const int64_t u1 = xMajor ? x1 : y1, w1 = xMajor ? y1 : x1;
  const int64_t su = (xMajor ? x2 >= x1 : y2 >= y1) ? 1 : -1;
  const int64_t sw = (xMajor ? y2 >= y1 : x2 >= x1) ? 1 : -1;
  const int64_t uSize = xMajor ? v.w : v.h, wSize = xMajor ? v.h : v.w;
  const Steps steps{xMajor ? dx : dy, xMajor ? dy : dx};

  // Steps whose major coordinate is on the surface.
  int64_t lo = 0, hi = steps.du;
  if (su > 0) {
    lo = std::max(lo, -u1);
    hi = std::min(hi, uSize - 1 - u1);
  } else {
    lo = std::max(lo, u1 - uSize + 1);
    hi = std::min(hi, u1);
  }
  if (lo > hi) return S_OK;
  // And whose minor coordinate is: the minor offset q must lie in
  // [qLow, qHigh]; it never falls as i grows.
  const int64_t qLow = sw > 0 ? -w1 : w1 - wSize + 1;
  const int64_t qHigh = sw > 0 ? wSize - 1 - w1 : w1;
  if (steps.du > 0) {
    lo = FirstTrue(lo, hi, [&](int64_t i) { return steps.Minor(i) >= qLow; });
    hi = FirstTrue(lo, hi, [&](int64_t i) { return steps.Minor(i) > qHigh; }) - 1;
  } else if (qLow > 0 || qHigh < 0) {
    return S_OK;
  }
  if (lo > hi) return S_OK;

  const int64_t twoU = 2 * steps.du, twoW = 2 * steps.dv;
  int64_t q = steps.du > 0 ? steps.Minor(lo) : 0;
  int64_t rest = steps.du > 0
                     ? int64_t((Wide(2) * Wide(lo) * Wide(steps.dv) + Wide(steps.du)) % Wide(twoU))
                     : 0;
  const int32_t startU = int32_t(u1 + su * lo), startW = int32_t(w1 + sw * q);
  uint16_t* p = xMajor ? v.At(startU, startW) : v.At(startW, startU);
  const ptrdiff_t uStep = ptrdiff_t(su) * (xMajor ? v.xs : v.ys);
  const ptrdiff_t wStep = ptrdiff_t(sw) * (xMajor ? v.ys : v.xs);
  for (int64_t i = lo;; ++i) {
    *p = c;
    if (i == hi) break;
    ptrdiff_t step = uStep;
    rest += twoW;
    if (rest >= twoU) {
      rest -= twoU;
      step += wStep;
    }
    p += step;
  }
  return S_OK;
}
