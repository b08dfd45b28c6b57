// The screen's artwork and layout, and what a stylus tap does to the drink
// log.
#include <windows.h>

#include <cstdint>
#include <mutex>

#include "estimator/TipsographApp.h"

namespace {

constexpr DWORD kBackgroundId = 106;
constexpr DWORD kSpritesId = 120;
constexpr DWORD kFontId = 123;
constexpr COLORREF kColourKey = 0xFF00FF;

constexpr int32_t kMinutesPerDay = 1440;
constexpr int32_t kTimeStep = 15;

bool Hit(const RECT& rect, LONG x, LONG y) {
  POINT point = {x, y};
  return PtInRect(&rect, point) != FALSE;
}

// A loaded value can be anything: these steps are worked out in 64 bits,
// so no stored number can overflow them, and give the same results as the
// device's 32-bit arithmetic for every value that does not overflow it.
int32_t Clamp(int64_t value, int64_t low, int64_t high) {
  if (value < low) return int32_t(low);
  if (value > high) return int32_t(high);
  return int32_t(value);
}

int32_t TimeUp(int32_t minutes) {
  int64_t next = int64_t(minutes) + kTimeStep;
  if (next >= kMinutesPerDay) next -= kMinutesPerDay;
  return Clamp(next, INT32_MIN, INT32_MAX);
}

int32_t TimeDown(int32_t minutes) {
  int64_t next = int64_t(minutes) - kTimeStep;
  if (next < 0) next += kMinutesPerDay;
  return Clamp(next, INT32_MIN, INT32_MAX);
}

}  // namespace

HRESULT CTipsographApp::OnCreateSurfaces(CGapiDisplay* /*display*/, HINSTANCE instance) {
  // An image that does not load leaves its surface empty; drawing from an
  // empty surface draws nothing, so startup goes on regardless.
  sprites.CreateSurface(instance, kSpritesId, TEXT("GIF"));
  sprites.SetColorKey(kColourKey);
  background.CreateSurface(instance, kBackgroundId, TEXT("GIF"));
  background.SetColorKey(kColourKey);
  font.CreateSurface(instance, kFontId, TEXT("GIF"));
  font.SetColorKey(kColourKey);
  font.CreateFont(0, nullptr);

  // After a display-mode change this runs again on the render thread while
  // taps may be tested on the main thread: the rectangles change under the
  // same lock as the taps read them.
  std::lock_guard<std::mutex> hold(logLock);
  static_cast<ScreenLayout&>(*this) = kScreenLayout;
  return 0;
}

HRESULT CTipsographApp::OnStylusDown(LONG x, LONG y) {
  std::unique_lock<std::mutex> hold(logLock);

  // The frame's quit request may take locks of its own: it is made with
  // the log released. The tests after it still run.
  if (Hit(closeButton, x, y)) {
    hold.unlock();
    RequestQuit();
    hold.lock();
  }

  if (Hit(maleButton, x, y) && sex == kWoman) sex = kMan;
  if (Hit(femaleButton, x, y) && sex == kMan) sex = kWoman;
  if (Hit(mealToggle, x, y)) editWithMeal = editWithMeal == 1 ? 0 : 1;
  if (Hit(timeUp, x, y)) editTime = TimeUp(editTime);
  if (Hit(timeDown, x, y)) editTime = TimeDown(editTime);
  if (Hit(gramsUp, x, y)) editGrams = Clamp(int64_t(editGrams) + 1, INT32_MIN, kMaxGrams);
  if (Hit(gramsDown, x, y)) editGrams = Clamp(int64_t(editGrams) - 1, kMinGrams, INT32_MAX);
  if (Hit(weightUp, x, y)) weightKg = Clamp(int64_t(weightKg) + 1, INT32_MIN, kMaxWeightKg);
  if (Hit(weightDown, x, y)) weightKg = Clamp(int64_t(weightKg) - 1, kMinWeightKg, INT32_MAX);

  if (Hit(resetButton, x, y)) ResetDrinkLog(this);

  if (Hit(addButton, x, y) && AppendDrink(this, {editTime, editGrams, editWithMeal})) {
    // No wrap at midnight: the next drink of the evening stays after this
    // one. A loaded time at the top of the range stays there.
    editTime = Clamp(int64_t(editTime) + kTimeStep, INT32_MIN, INT32_MAX);
  }

  for (int i = 0; i < drinkCount; ++i) {
    const bool edit = Hit(rowEdit[i], x, y);
    if (edit) {
      editTime = drinks[i].timeMinutes;
      editGrams = drinks[i].grams;
      editWithMeal = drinks[i].withMeal;
    }
    if (edit || Hit(rowDelete[i], x, y)) {
      // The later entries move down first, then the count drops.
      for (int j = i; j < drinkCount - 1; ++j) drinks[j] = drinks[j + 1];
      drinkCount -= 1;
      break;
    }
  }
  return 0;
}
