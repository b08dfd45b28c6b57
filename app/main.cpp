// The program entry: fixes the frame's configuration, runs the one
// application object and always exits with 0.
#include <windows.h>

#include "app/TipsographConfig.h"
#include "estimator/TipsographApp.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE /*previous*/, LPWSTR /*commandLine*/,
                   int /*show*/) {
  FrameConfig config = TipsographConfig(instance);
  CTipsographApp app(&config);
  app.Run();
  return 0;
}
