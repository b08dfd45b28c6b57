// What the page's own controls beside the screen do to the log: a drink in
// one press at the phone clock's minute, a new evening, the person and the
// limit. The facts they work within are the program's and reach the page
// in its description.
#ifndef TIPSOGRAPH_WEB_WATCH_PAGE_REQUESTS_H
#define TIPSOGRAPH_WEB_WATCH_PAGE_REQUESTS_H

#include <web/web_page.h>

#include <cstdint>

#include "estimator/DrinkLog.h"

// A person's weight as typed: a person weighs something, and a weight of
// 0 kg leaves the model nothing to divide by. The most is the arrows'.
constexpr int32_t kLeastTypedWeightKg = 1;

// The limits the page offers, in mg/L: 0.0 to 1.0 g/L in tenths.
constexpr int32_t kMostLimit = 1000;
constexpr int32_t kLimitStep = 100;

// The requests by the names the page calls them.
struct NamedRequest {
  const char* name;
  platform::web::PageRequestKind kind;
};
inline constexpr NamedRequest kNamedRequests[] = {
    {"drink", platform::web::PageRequestKind::kDrink},
    {"new evening", platform::web::PageRequestKind::kNewEvening},
    {"sex", platform::web::PageRequestKind::kSex},
    {"weight", platform::web::PageRequestKind::kWeight},
    {"limit", platform::web::PageRequestKind::kLimit}};

// The drinks a press logs, as a bar serves them.
struct QuickDrink {
  const char* name;
  int32_t millilitres;
  int32_t strengthTenths;  // tenths of a per cent by volume
};
inline constexpr QuickDrink kQuickDrinks[] = {
    {"beer", 330, 50}, {"wine", 150, 120}, {"spirit", 40, 400}};

// The units another drink's volume may be typed in, as the report's rule
// reads them.
inline constexpr const char* kVolumeUnits[] = {"ml", "cl", "oz"};

// The grams of pure alcohol in a quick drink, by the report's one rule.
int32_t QuickDrinkGrams(const QuickDrink& drink);

// The list's minute for a drink at a minute of the clock (0 to 1439): the
// same minute of the day on or after the first listed drink's, so that a
// drink after midnight lands after the evening's first; the clock's minute
// itself on an empty list.
int32_t EveningMinute(const DrinkLog& log, int32_t clockMinute);

bool ValidLimit(int32_t limit);

// Makes the change the request asks for. One outside what the controls
// take (a minute off the clock, grams past the panel's, a sex, weight or
// limit the page does not offer) changes nothing; a drink on a full list
// neither.
void ApplyPageRequest(DrinkLog* log, const platform::web::PageRequest& request);

#endif
