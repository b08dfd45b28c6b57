// The report's one rule for a drink typed as a volume at a strength, for
// the page's "other drink": the grams it logs, shown as it is typed.
#include <emscripten.h>

#include <string>

#include "DrinkText.h"

// alcohol: "50cl@4.5%", "1.5oz@40%" and the like (DrinkText.h). The grams,
// or -1 for a text the rule does not take.
extern "C" EMSCRIPTEN_KEEPALIVE int tipsograph_web_grams(const char* alcohol) {
  if (alcohol == nullptr) return -1;
  const ParsedDrink parsed = ParseDrink(std::string("0/") + alcohol + "/0", nullptr);
  return parsed.ok ? int(parsed.drink.grams) : -1;
}
