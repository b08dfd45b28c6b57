// The web program's watcher of the drink log. A page can end at any moment
// with no warning (a crash, a kill, a discarded tab), so what the program
// would save as it ends is saved as the log changes: the drinks, the weight
// and the sex into the settings store (whose lazy commit puts a burst of
// changes into the browser's storage a moment after the last), and the
// panel's next drink into the page's own storage, given back at the next
// start. The page's own controls change the log through requests taken as
// a frame copies it. And the report's line under the screen, worked out
// again whenever the log it reports on has changed. Most frames find the
// log as it was, and cost a comparison of a few numbers.
#include <web/web_page.h>

#include <mutex>
#include <string>

#include "ReportFormat.h"
#include "estimator/LogKeeper.h"
#include "estimator/LogWatch.h"
#include "estimator/Report.h"
#include "log_numbers.h"
#include "page_requests.h"

namespace {

// Whether two logs give the same report: what is stored, and the limit.
// The panel's next drink is not in it.
bool SameReport(const DrinkLog& a, const DrinkLog& b) {
  return a.limit == b.limit && SameStored(a, b);
}

bool SamePanel(const DrinkLog& a, const DrinkLog& b) {
  return a.editTime == b.editTime && a.editGrams == b.editGrams &&
         a.editWithMeal == b.editWithMeal;
}

// The log as the page reads it in numbers, named by the program's
// description.
void ShowNumbers(const DrinkLog& log) {
  int32_t values[kMostLogNumbers];
  platform::web::ShowLog(values, LogNumbers(log, values));
}

std::mutex g_lock;
bool g_told = false;
DrinkLog g_last{};   // the log of the line and the numbers shown
bool g_kept = false;
DrinkLog g_saved{};  // the log as the page's storage holds it

}  // namespace

void StartWatching(DrinkLog* log) {
  int32_t time = 0;
  int32_t grams = 0;
  int32_t meal = 0;
  if (platform::web::KeptPanel(&time, &grams, &meal)) {
    log->editTime = time;
    log->editGrams = grams;
    log->editWithMeal = meal;
  }
  int32_t limit = 0;
  if (platform::web::KeptLimit(&limit) && ValidLimit(limit)) log->limit = limit;
  KeepLogFrom(log);
  std::lock_guard<std::mutex> hold(g_lock);
  g_kept = true;
  g_saved = *log;
}

void WatchLog(const DrinkLog& log) {
  std::lock_guard<std::mutex> hold(g_lock);
  if (!g_kept) {
    // No start was seen: the first log is taken as the one kept.
    g_kept = true;
    g_saved = log;
  }
  KeepLog(log);
  if (!SamePanel(log, g_saved)) platform::web::KeepPanel(log.editTime, log.editGrams, log.editWithMeal);
  g_saved = log;
  const bool sameReport = g_told && SameReport(log, g_last);
  if (sameReport && SamePanel(log, g_last)) return;
  const bool first = !g_told;
  g_told = true;
  g_last = log;
  ShowNumbers(log);
  if (!sameReport || first) platform::web::ShowBesideScreen(ReportLine(ReportCurve(log)).c_str());
}

void TakeOutsideChanges(DrinkLog* live) {
  platform::web::PageRequest request;
  while (platform::web::TakePageRequest(&request)) ApplyPageRequest(live, request);
}
