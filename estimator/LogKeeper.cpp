#include "estimator/LogKeeper.h"

#include <algorithm>
#include <mutex>

namespace {

// One writer at a time: two saves made at once could leave the values of
// both mixed in the store.
std::mutex g_lock;
const DrinkLog* g_live = nullptr;
bool g_known = false;
DrinkLog g_written{};  // the log as the store holds it

void WriteLocked(const DrinkLog& log) {
  SaveDrinkLog(log);
  g_written = log;
  g_known = true;
}

}  // namespace

bool SameStored(const DrinkLog& a, const DrinkLog& b) {
  if (a.sex != b.sex || a.weightKg != b.weightKg || a.drinkCount != b.drinkCount) return false;
  const int32_t count = std::clamp<int32_t>(a.drinkCount, 0, kMaxDrinks);
  return std::equal(a.drinks, a.drinks + count, b.drinks, [](const DrinkEntry& x, const DrinkEntry& y) {
    return x.timeMinutes == y.timeMinutes && x.grams == y.grams && x.withMeal == y.withMeal;
  });
}

void KeepLogFrom(const DrinkLog* live) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_live = live;
  g_written = *live;
  g_known = true;
}

void KeepLog(const DrinkLog& log) {
  std::lock_guard<std::mutex> hold(g_lock);
  if (!g_known) {
    g_written = log;
    g_known = true;
    return;
  }
  if (!SameStored(log, g_written)) WriteLocked(log);
}

void KeepLiveLog() {
  std::lock_guard<std::mutex> hold(g_lock);
  if (g_live != nullptr) WriteLocked(*g_live);
}
