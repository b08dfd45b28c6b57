// The program entry: fixes the frame's configuration, runs the one
// application object and always exits with 0.
#include <windows.h>

#include "estimator/TipsographApp.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE /*previous*/, LPWSTR /*commandLine*/,
                   int /*show*/) {
  FrameConfig config{};
  config.instance = instance;
  config.appName = TEXT("Tipsograph");
  config.framesPerSecond = 20;
  config.displayFlags = 0x1000;
  config.displayMode = 1;
  config.iconId = 101;

  CTipsographApp app(&config);
  app.Run();
  return 0;
}
