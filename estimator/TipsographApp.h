// Tipsograph: the blood-alcohol estimator. One screen: the person's sex and
// weight, a list of up to sixteen drinks, an editor for the next drink, and
// the estimated concentration over the hundred five-minute steps after the
// first drink, drawn against the 0.5 g/L limit.
#ifndef TIPSOGRAPH_ESTIMATOR_TIPSOGRAPHAPP_H
#define TIPSOGRAPH_ESTIMATOR_TIPSOGRAPHAPP_H

#include <windows.h>

#include <cstdint>
#include <mutex>

#include "frame/FrameApp.h"
#include "frame/gapikit.h"

struct DrinkEntry {
  int32_t timeMinutes;  // since midnight; past 1439 for a drink added after midnight
  int32_t grams;        // of pure alcohol
  int32_t withMeal;     // 1: taken with a meal; any other value: without
};

constexpr int kMaxDrinks = 16;
constexpr int kCurveSteps = 100;

// What one frame computes and draws from: the drink log as it stood at one
// moment, taken under the log's lock.
struct DrinkLogView {
  DrinkEntry drinks[kMaxDrinks];
  int32_t drinkCount;
  int32_t sex;
  int32_t weightKg;
  int32_t limit;
  int32_t editTime;
  int32_t editGrams;
  int32_t editWithMeal;
};

class CTipsographApp : public CFrameApp {
 public:
  explicit CTipsographApp(const FrameConfig* configuration);
  ~CTipsographApp() override;

  HRESULT OnCreateSurfaces(CGapiDisplay* display, HINSTANCE instance) override;
  HRESULT OnFrame(CGapiSurface* backBuffer, DWORD frameFlags) override;
  HRESULT OnStylusDown(LONG x, LONG y) override;

  // Fills samples, peak, heights and limitHeight from a copy of the drink
  // log taken under its lock (left in frameLog). Needs a logged drink.
  void ComputeCurve();
  // The footer's translucent caption box with its text at row y.
  HRESULT DrawCaptionBox(CGapiSurface* surface, LONG y, LPCWSTR text, COLORREF colour);

  // Artwork.
  CGapiSurface background;
  CGapiSurface sprites;
  CGapiBitmapFont font;

  // The drink log. The main thread changes it (taps) under logLock; the
  // render thread reads it only through a copy taken under the same lock.
  DrinkEntry drinks[kMaxDrinks];
  int32_t drinkCount;
  int32_t sex;  // 1 male, 0 female
  int32_t weightKg;
  int32_t limit;  // mg/L
  int32_t peak;   // mg/L, largest sample of the last curve
  int32_t editTime;
  int32_t editGrams;
  int32_t editWithMeal;
  int32_t limitHeight;           // pixels above the chart floor
  int32_t samples[kCurveSteps];  // mg/L per five-minute step
  int32_t heights[kCurveSteps];  // pixels, 0 to 200

  // Layout, in screen coordinates (the sprite rectangles in the icon
  // sheet's).
  RECT maleButton;
  RECT femaleButton;
  RECT addButton;
  RECT mealToggle;
  RECT timeUp;
  RECT timeDown;
  RECT gramsUp;
  RECT gramsDown;
  RECT weightUp;
  RECT weightDown;
  RECT resetButton;
  RECT spriteDelete;
  RECT spriteEdit;
  RECT spriteMeal;
  RECT spritePlate;
  RECT spriteMaleSelected;
  RECT spriteFemaleSelected;
  RECT rowEdit[kMaxDrinks];
  RECT rowDelete[kMaxDrinks];
  RECT closeButton;

  // Guards the drink log members above between taps and frames.
  std::mutex logLock;
  // The render thread's copy of the log for the current frame.
  DrinkLogView frameLog;

  // Copies the live log into frameLog under logLock.
  void SnapshotLog();

 private:
  void LoadLog();
  void SaveLog();
  void ComputeCurveFrom(const DrinkLogView& log);
};

#endif
