// The web program's watcher of the drink log: the report's line under the
// screen, worked out again whenever the log it reports on has changed. Most
// frames find the log as it was, and cost a comparison of a few numbers.
#include <platform/web_page.h>

#include <algorithm>
#include <mutex>
#include <string>

#include "ReportFormat.h"
#include "estimator/LogWatch.h"
#include "estimator/Report.h"

namespace {

// Whether two logs give the same report: the person, the limit and the
// drinks in the list. The panel's next drink is not in it.
bool SameReport(const DrinkLog& a, const DrinkLog& b) {
  if (a.sex != b.sex || a.weightKg != b.weightKg || a.limit != b.limit ||
      a.drinkCount != b.drinkCount) {
    return false;
  }
  const int32_t count = std::clamp<int32_t>(a.drinkCount, 0, kMaxDrinks);
  return std::equal(a.drinks, a.drinks + count, b.drinks, [](const DrinkEntry& x, const DrinkEntry& y) {
    return x.timeMinutes == y.timeMinutes && x.grams == y.grams && x.withMeal == y.withMeal;
  });
}

std::mutex g_lock;
bool g_told = false;
DrinkLog g_last{};

}  // namespace

void WatchLog(const DrinkLog& log) {
  std::lock_guard<std::mutex> hold(g_lock);
  if (g_told && SameReport(log, g_last)) return;
  g_told = true;
  g_last = log;
  platform::web::ShowBesideScreen(ReportLine(ReportCurve(log)).c_str());
}
