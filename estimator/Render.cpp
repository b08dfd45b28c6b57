// Drawing of each frame: the whole screen afresh from one copy of the drink
// log. The grid and the curve go straight into the locked back buffer; the
// rest through the kit.
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "estimator/TipsographApp.h"
#include "frame/gapikit.h"

namespace {

// The caption at the foot of the screen, with the web address.
constexpr WCHAR kFooterCaption[] = TEXT("Visit ") TEXT("tipsograph.example.org");
constexpr COLORREF kFooterColour = (COLORREF)0xAA3C5A;
constexpr COLORREF kBandColour = (COLORREF)0x0000FF;
constexpr COLORREF kBlack = (COLORREF)0x000000;
constexpr COLORREF kWhite = (COLORREF)0xFFFFFF;

constexpr uint16_t kGrid565 = 0x8410;
constexpr uint16_t kUnderLimit565 = 0xFFFF;
constexpr uint16_t kOverLimit565 = 0x0000;

// The chart: columns 20 to 219, rows 24 (the peak) to 224 (0 mg/L).
constexpr int32_t kChartLeft = 20;
constexpr int32_t kChartRight = 220;  // outside
constexpr int32_t kChartTop = 24;
constexpr int32_t kChartFloor = 224;
constexpr int kHourLines = 9;
constexpr int32_t kHourSpacing = 24;  // twelve steps

// The drink list: rows 9 pixels apart, eight to a column of 80 pixels.
constexpr int32_t kListLeft = 1;
constexpr int32_t kListTop = 240;
constexpr int32_t kListRowHeight = 9;
constexpr int32_t kListEnd = 311;
constexpr int32_t kListColumnWidth = 80;

constexpr size_t kTextMax = 48;  // any of the texts below, with any 32-bit values

// The back buffer while it is locked, as far as the chart may be written:
// the chart area cut to the buffer, so that no pixel outside either is
// ever touched, whatever the log holds.
class ChartPixels {
 public:
  explicit ChartPixels(const GDBUFFERDESC& desc)
      : origin_(static_cast<uint16_t*>(desc.pBuffer)),
        xs_(desc.lXPitch / 2),
        ys_(desc.lYPitch / 2),
        right_(int32_t(std::min<int64_t>(kChartRight, desc.dwWidth))),
        bottom_(int32_t(std::min<int64_t>(kChartFloor + 1, desc.dwHeight))) {
    if (origin_ == nullptr) right_ = bottom_ = 0;
  }

  void Put(int32_t x, int32_t y, uint16_t colour) const {
    if (x >= kChartLeft && x < right_ && y >= kChartTop && y < bottom_) *At(x, y) = colour;
  }
  void Row(int32_t y, uint16_t colour) const {
    const int32_t n = right_ - kChartLeft;
    if (y < kChartTop || y >= bottom_ || n <= 0) return;
    uint16_t* p = At(kChartLeft, y);
    if (xs_ == 1) {
      std::fill_n(p, n, colour);
      return;
    }
    for (int32_t i = 0; i < n; ++i, p += xs_) *p = colour;
  }
  // Rows from, from + 2, ... up to and including to, in column x.
  void Dotted(int32_t x, int32_t from, int32_t to, uint16_t colour) const {
    if (x < kChartLeft || x >= right_) return;
    from = std::max(from, kChartTop);
    to = std::min(to, bottom_ - 1);
    for (int32_t y = from; y <= to; y += 2) *At(x, y) = colour;
  }
  // Rows strictly between a and b, in either order, in column x.
  void Between(int32_t x, int32_t a, int32_t b, uint16_t colour) const {
    if (x < kChartLeft || x >= right_) return;
    const int32_t from = std::max(std::min(a, b) + 1, kChartTop);
    const int32_t to = std::min(std::max(a, b) - 1, bottom_ - 1);
    for (int32_t y = from; y <= to; ++y) *At(x, y) = colour;
  }

 private:
  uint16_t* At(int32_t x, int32_t y) const {
    return origin_ + ptrdiff_t(y) * ys_ + ptrdiff_t(x) * xs_;
  }

  uint16_t* origin_;
  ptrdiff_t xs_;
  ptrdiff_t ys_;
  int32_t right_;
  int32_t bottom_;
};

// Visits the concentration lines k = 0 .. peak / 100, one per 100 mg/L,
// each with its height h = (k * 20000) / peak, while it lies below the top
// row. A flat curve (peak 0) has the floor line only. Up to a peak of
// 20000 mg/L (20 g/L) every line has a row of its own and each one is
// visited. Above it several lines fall on one row, and only the first line
// of each row is visited, so the loop never runs more than 200 times
// whatever the peak. The controls reach that at ordinary weights: four
// drinks of 200 g within an hour peak above 20000 mg/L for a woman of
// 60 kg. Each row then shows one line and the label of its first line.
template <typename Visit>
void ForEachConcentrationLine(int32_t peak, Visit visit) {
  if (peak <= 0) {
    visit(0, 0);
    return;
  }
  const int64_t last = peak / 100;
  for (int64_t k = 0; k <= last;) {
    const int64_t h = (k * 20000) / peak;
    if (h >= kChartHeight) break;
    visit(int32_t(k), int32_t(h));
    // The first line of the next row up: the least k with k * 20000 >=
    // (h + 1) * peak.
    k = std::max(k + 1, ((h + 1) * peak + 19999) / 20000);
  }
}

int32_t RowOf(int32_t height) {
  return kChartFloor - std::clamp(height, 0, kChartHeight);
}

}  // namespace

HRESULT CTipsographApp::OnFrame(CGapiSurface* surface, DWORD /*frameFlags*/) {
  // One copy of the log for the curve and everything drawn from it.
  SnapshotLog();
  const DrinkLog& log = frameLog;
  const int32_t count = std::clamp<int32_t>(log.drinkCount, 0, kMaxDrinks);
  if (count > 0) ComputeCurveFrom(log);

  WCHAR text[kTextMax];

  surface->BltFast(0, 0, &background, nullptr, GDBLTFAST_KEYSRC, nullptr);
  surface->BltFast(0, 0, &sprites, log.sex == 1 ? &spriteMaleSelected : &spriteFemaleSelected,
                   GDBLTFAST_KEYSRC, nullptr);

  if (count > 0) {
    // The part of the chart above the limit.
    if (limitHeight < kChartHeight) {
      RECT band = {kChartLeft, kChartTop, kChartRight, kChartFloor - std::max(limitHeight, 0)};
      surface->FillRect(&band, kBandColour, 0, nullptr);
    }

    GDBUFFERDESC desc = {};
    HRESULT locked = surface->GetBuffer(&desc);
    if (FAILED(locked)) return locked;
    const ChartPixels chart(desc);

    ForEachConcentrationLine(peak, [&](int32_t, int32_t h) {
      if (kChartFloor - h > kChartTop) chart.Row(kChartFloor - h, kGrid565);
    });
    for (int i = 0; i < kHourLines; ++i) {
      chart.Dotted(kChartLeft + kHourSpacing * i, kChartTop, kChartFloor - 2, kGrid565);
    }

    // The curve, one column a step, each step joined to the one before it
    // in the column between them, in the colour of the step it leads to.
    int32_t previous = 0;
    for (int k = 0; k < kCurveSteps; ++k) {
      const uint16_t colour = samples[k] <= log.limit ? kUnderLimit565 : kOverLimit565;
      const int32_t y = RowOf(heights[k]);
      chart.Put(kChartLeft + 2 * k, y, colour);
      if (k > 0) {
        if (y - previous >= -1 && y - previous <= 1) {
          chart.Put(kChartLeft - 1 + 2 * k, previous, colour);
        } else {
          chart.Between(kChartLeft - 1 + 2 * k, previous, y, colour);
        }
      }
      previous = y;
    }
    surface->ReleaseBuffer();

    // Labels of the concentration lines, 10 rows above each, in g/L.
    ForEachConcentrationLine(peak, [&](int32_t k, int32_t h) {
      const int32_t y = kChartFloor - 10 - h;
      if (y <= kChartTop) return;
      swprintf(text, kTextMax, TEXT("%d.%d"), k / 10, k % 10);
      surface->DrawTextW(0, y, text, &font, GDDRAWTEXT_LEFT, nullptr, nullptr);
    });

    // The hour under each hour line, from the first drink's own minute. The
    // chart starts at the first drink in list order, not at the earliest, so
    // that adding a drink from before it never shifts the chart under the
    // user's eyes: such a drink counts from the chart's start on. A label
    // goes round the clock only after midnight, so a line exactly at
    // midnight reads 24:00: the list does not go round either (a drink
    // added at midnight is listed as 24:00), and the two read alike.
    for (int i = 0; i < kHourLines; ++i) {
      int64_t m = int64_t(log.drinks[0].timeMinutes) + 60 * i;
      if (m > 1440) m -= 1440;
      swprintf(text, kTextMax, TEXT("%d:%02d"), int(m / 60), int(m % 60));
      surface->DrawTextW(kChartLeft + kHourSpacing * i, kChartFloor, text, &font, GDDRAWTEXT_CENTER,
                         nullptr, nullptr);
    }

    int32_t x = kListLeft;
    int32_t y = kListTop;
    for (int i = 0; i < count; ++i) {
      const DrinkEntry& drink = log.drinks[i];
      swprintf(text, kTextMax, TEXT("%d:%02d: %d g"), drink.timeMinutes / 60,
               drink.timeMinutes % 60, drink.grams);
      surface->DrawTextW(x + 25, y, text, &font, GDDRAWTEXT_LEFT, nullptr, nullptr);
      surface->BltFast(x, y + 4, &sprites, &spriteDelete, GDBLTFAST_KEYSRC, nullptr);
      surface->BltFast(x + 8, y + 4, &sprites, &spriteEdit, GDBLTFAST_KEYSRC, nullptr);
      if (drink.withMeal == 1) {
        surface->BltFast(x + 16, y + 4, &sprites, &spriteMeal, GDBLTFAST_KEYSRC, nullptr);
      }
      y += kListRowHeight;
      if (y >= kListEnd) {
        y = kListTop;
        x += kListColumnWidth;
      }
    }
  }

  swprintf(text, kTextMax, TEXT("%d:%02d"), log.editTime / 60, log.editTime % 60);
  surface->DrawTextW(180, 245, text, &font, GDDRAWTEXT_LEFT, nullptr, nullptr);
  swprintf(text, kTextMax, TEXT("%d g."), log.editGrams);
  surface->DrawTextW(180, 267, text, &font, GDDRAWTEXT_LEFT, nullptr, nullptr);
  if (log.editWithMeal == 1) {
    surface->BltFast(205, 240, &sprites, &spritePlate, GDBLTFAST_KEYSRC, nullptr);
  }
  swprintf(text, kTextMax, TEXT("%d kg"), log.weightKg);
  surface->DrawTextW(73, 6, text, &font, GDDRAWTEXT_LEFT, nullptr, nullptr);

  const int64_t height = surface->GetHeight();
  DrawCaptionBox(surface, LONG(std::min<int64_t>(height, INT32_MAX) - 8), kFooterCaption,
                 kFooterColour);
  return 0;
}

HRESULT CTipsographApp::DrawCaptionBox(CGapiSurface* surface, LONG y, LPCWSTR text,
                                       COLORREF colour) {
  // Rows y - 2 to y + 8 must be numbers: beyond that nothing is on any
  // surface anyway.
  if (y < INT32_MIN + 2 || y > INT32_MAX - 8) return 0;

  LONG w = 0;
  surface->DrawTextW(0, 0, text, kBlack, GDDRAWTEXT_CALCWIDTH, nullptr, &w);
  w = std::clamp<LONG>(w, 0, INT32_MAX - 8);

  const RECT box = {0, y - 1, w + 8, y + 8};
  // Top, right and bottom; the box touches the screen's left edge.
  surface->DrawLine(0, y - 2, w + 8, y - 2, kBlack, 0, nullptr);
  surface->DrawLine(w + 8, y - 2, w + 8, y + 8, kBlack, 0, nullptr);
  surface->DrawLine(0, y + 8, w + 8, y + 8, kBlack, 0, nullptr);

  const GDFILLRECTFX half = {128};
  surface->FillRect(&box, colour, GDFILLRECT_OPACITY, &half);
  surface->DrawTextW(5, y, text, kWhite, GDDRAWTEXT_SYSTEMFONT, nullptr, nullptr);
  return 0;
}
