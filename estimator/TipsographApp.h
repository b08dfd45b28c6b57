// Tipsograph: the blood-alcohol estimator. One screen: the person's sex and
// weight, a list of up to sixteen drinks, an editor for the next drink, and
// the estimated concentration over the hundred five-minute steps after the
// first drink, drawn against the 0.5 g/L limit.
#ifndef TIPSOGRAPH_ESTIMATOR_TIPSOGRAPHAPP_H
#define TIPSOGRAPH_ESTIMATOR_TIPSOGRAPHAPP_H

#include <windows.h>

#include <cstdint>
#include <mutex>

#include "estimator/DrinkLog.h"
#include "estimator/ScreenLayout.h"
#include "frame/FrameApp.h"
#include "frame/gapikit.h"

constexpr int kCurveSteps = 100;
// The chart's pixels from its floor to the curve's peak.
constexpr int32_t kChartHeight = 200;

// The drink log's members (drinks, drinkCount, sex, weightKg, limit and the
// panel's editTime, editGrams, editWithMeal) are the DrinkLog it derives
// from. The main thread changes them (taps) under logLock; the render
// thread reads them only through a copy taken under the same lock. The
// layout's rectangles (maleButton ... closeButton, the sprites' and each
// row's) are the ScreenLayout it derives from, set when its surfaces are.
class CTipsographApp : public CFrameApp, public DrinkLog, public ScreenLayout {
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

  // The curve of the last frame.
  int32_t peak;                  // mg/L, largest sample
  int32_t limitHeight;           // pixels above the chart floor
  int32_t samples[kCurveSteps];  // mg/L per five-minute step
  int32_t heights[kCurveSteps];  // pixels, 0 to 200

  // Guards the drink log members between taps and frames.
  std::mutex logLock;
  // The render thread's copy of the log for the current frame.
  DrinkLog frameLog;

  // The live log as one record.
  DrinkLog& Log() { return *this; }
  const DrinkLog& Log() const { return *this; }
  // Copies the live log into frameLog under logLock.
  void SnapshotLog();

 private:
  void LoadLog();
  void SaveLog();
  void ComputeCurveFrom(const DrinkLog& log);
};

#endif
