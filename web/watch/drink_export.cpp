// The report's one rule for a drink typed as a volume at a strength, for
// the page's "other drink": the grams it logs, shown as it is typed.
#include <emscripten.h>

#include <cstdio>
#include <iterator>
#include <string>

#include "DrinkText.h"
#include "page_requests.h"

// volume: thousandths of the unit kVolumeUnits[unit] names; strength:
// tenths of a per cent. The grams, or -1 for a drink the rule does not
// take (more than the most grams, a volume of none, a unit not named).
extern "C" EMSCRIPTEN_KEEPALIVE int tipsograph_web_grams(int volume, int unit, int strength) {
  if (unit < 0 || unit >= int(std::size(kVolumeUnits)) || volume < 0 || strength < 0) return -1;
  char text[64];
  std::snprintf(text, sizeof text, "0/%d.%03d%s@%d.%d%%/0", volume / 1000, volume % 1000,
                kVolumeUnits[unit], strength / 10, strength % 10);
  const ParsedDrink parsed = ParseDrink(text, nullptr);
  return parsed.ok ? int(parsed.drink.grams) : -1;
}
