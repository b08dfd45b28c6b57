// A picture of the device screen: the real application on the headless
// device screen, optionally given a drink log and tapped, its frame written
// as PNG. The screenshot tool and the report make their pictures with it.
#ifndef TIPSOGRAPH_TOOLS_SCREENSHOT_SHOT_H
#define TIPSOGRAPH_TOOLS_SCREENSHOT_SHOT_H

#include <windows.h>

#include <string>
#include <vector>

#include "estimator/TipsographApp.h"

struct ShotRequest {
  std::string output;  // PNG file to write
  int scale = 1;       // 1 to 16
  std::vector<POINT> taps;
  // The folder to use as XDG_CONFIG_HOME (its registry file is read at
  // start and written as the program writes it), a relative one from the
  // working folder; empty: a private temporary one, so that the run is a
  // first start.
  std::string config;
  // When set, the log the application shows, in place of the one it loaded.
  const DrinkLog* log = nullptr;
};

// Runs the application once for the picture. Returns 0, or 1 after a line
// on stderr that begins with tool. Call once per process: it selects the
// headless screen, sets the configuration and runtime folders, and from
// then on SIGINT, SIGTERM and SIGHUP end the run the normal way, its
// temporary folder removed.
int TakeShot(const ShotRequest& request, const char* tool);

#endif
