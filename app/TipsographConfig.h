// Tipsograph's frame configuration, as the program entry fills it: the one
// place that says how the program runs, shared by the entry and by the tools
// and benchmarks that run the program as it runs.
#ifndef TIPSOGRAPH_APP_TIPSOGRAPHCONFIG_H
#define TIPSOGRAPH_APP_TIPSOGRAPHCONFIG_H

#include <windows.h>

#include "frame/FrameApp.h"

// The window icon's resource id (the ICON line of the resource script).
constexpr UINT kTipsographIconId = 101;

// Twenty frames a second on the full screen in portrait, the window titled
// "Tipsograph" with the program's icon, no double clicks.
FrameConfig TipsographConfig(HINSTANCE instance);

#endif
