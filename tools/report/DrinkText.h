// A drink as a person writes it: "20:00/330ml@5%/0" or "1200/13/1", the
// time, the alcohol and the meal. One parser for every form that takes
// drinks as text (the report's --log, the web page's quick drinks), and the
// one rule that turns a volume at a strength into grams.
#ifndef TIPSOGRAPH_TOOLS_REPORT_DRINKTEXT_H
#define TIPSOGRAPH_TOOLS_REPORT_DRINKTEXT_H

#include <cstdint>
#include <string>

#include "estimator/DrinkLog.h"

// The most alcohol one drink may hold, as on the panel.
constexpr int32_t kMaxDrinkGrams = 200;
// The latest minute a drink may be given at: the end of the day after the
// first drink's.
constexpr int32_t kLastDrinkMinute = 2 * 1440 - 1;

// Grams of pure alcohol in a volume (nanolitres) at a strength (hundredths
// of a per cent by volume): volume x strength x 0.789 g/ml, to the nearest
// gram, and at least 1 g for any drink with alcohol in it, so that no such
// drink is logged as none. Volumes up to 100 l.
int64_t GramsOfVolume(int64_t nanolitres, int64_t strengthHundredths);

struct ParsedDrink {
  bool ok = false;
  DrinkEntry drink{};
  // When not ok: which part is wrong, and what was understood of it.
  std::string error;
};

// One drink, "TIME/ALCOHOL/MEAL":
//   TIME     a minute of the day from 0 to 2879 (past 1439: the next day),
//            or a clock such as 20:00; after the first drink, a clock earlier
//            than the first drink's is the next day;
//   ALCOHOL  grams of pure alcohol, 0 to 200, or a volume at a strength:
//            330ml, 33cl, 0.5l or 12oz (US fluid ounces of 29.57 ml), at 5%
//            or 80proof (half as many per cent), strengths with at most one
//            decimal;
//   MEAL     1 with a meal, 0 without.
// firstMinute is the first drink's stored minute, or null for the first.
ParsedDrink ParseDrink(const std::string& text, const int32_t* firstMinute);

#endif
