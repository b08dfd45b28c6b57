/*
 * Combines the caller's instance handle with fixed settings into one returned value.
 */
#include "app/TipsographConfig.h"

FrameConfig TipsographConfig(HINSTANCE instance) {
  // The braces keep fields not assigned below from holding indeterminate values.
  FrameConfig config{};
  config.instance = instance;
  config.appName = TEXT("Tipsograph");
  config.framesPerSecond = 20;
  config.displayFlags = GDDISPLAY_FULLSCREEN;
  config.displayMode = GDDISPLAYMODE_PORTRAIT;
  config.iconId = kTipsographIconId;
  return config;
}
