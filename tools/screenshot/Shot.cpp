// The application run for a picture: a driver thread waits for frames and
// taps, a watchdog makes sure the tool ends whatever the program does.
#include "Shot.h"

#include <windows.h>

#include <platform/headless.h>
#include <platform/resources.h>
#include <platform/signals.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>

#include "app/TipsographConfig.h"

extern const platform::ResourceModule kExecutableResources;

namespace {

namespace headless = platform::headless;

// A run that takes longer than this is stuck: the tool gives up.
constexpr auto kPatience = std::chrono::seconds(120);
// The first frames of a run are those of its start; the picture of a run
// without taps is taken after this many.
constexpr uint64_t kFramesAtStart = 3;

// Waits until more than `seen` frames have been presented; false when the
// run ends or the patience runs out first.
bool WaitForFrameAfter(uint64_t seen, const std::atomic<bool>& runEnded,
                       std::chrono::steady_clock::time_point deadline) {
  while (!runEnded && std::chrono::steady_clock::now() < deadline) {
    if (headless::WaitForFrame(seen, 50) > seen) return true;
  }
  return false;
}

// Says why the run has no picture: the program ended first (a signal
// closed it), or else what went wrong.
int NoPicture(const char* tool, const std::atomic<bool>& runEnded, const char* what) {
  std::fprintf(stderr, "%s: %s\n", tool,
               runEnded ? "the program ended before its picture was taken" : what);
  return 1;
}

// The driver: taps once the program shows its screen, then waits for the
// frame to save. Returns the tool's exit code.
int Drive(const ShotRequest& request, const char* tool, const std::atomic<bool>& runEnded) {
  auto deadline = std::chrono::steady_clock::now() + kPatience;
  if (!WaitForFrameAfter(0, runEnded, deadline)) {
    return NoPicture(tool, runEnded, "the program presented no frame");
  }
  for (const POINT& tap : request.taps) {
    headless::Tap(int(tap.x), int(tap.y));
    // Taps are handled on the main thread and drawn on the render thread's
    // next frame: once the main thread has handled the tap, a frame already
    // under way may still show the state before it, the one after it shows
    // the tap, however slowly the machine runs either thread.
    bool handled = false;
    while (!handled && !runEnded && std::chrono::steady_clock::now() < deadline)
      handled = headless::WaitForInputHandled(50);
    const uint64_t seen = headless::FrameCount();
    if (!handled || !WaitForFrameAfter(seen + 1, runEnded, deadline)) {
      char what[64];
      std::snprintf(what, sizeof what, "no frame after the tap at %ld,%ld", long(tap.x),
                    long(tap.y));
      return NoPicture(tool, runEnded, what);
    }
  }
  if (request.taps.empty() && !WaitForFrameAfter(kFramesAtStart - 1, runEnded, deadline)) {
    return NoPicture(tool, runEnded, "the program stopped presenting frames");
  }
  std::string why;
  if (!headless::WritePng(request.output, request.scale, &why)) {
    std::fprintf(stderr, "%s: could not write %s: %s\n", tool, request.output.c_str(), why.c_str());
    return 1;
  }
  return 0;
}

std::string MakePrivateFolder(const char* tool) {
  std::error_code error;
  std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
  if (error) return "";
  std::string pattern = (temporary / (std::string(tool) + ".XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) return "";
  return pattern;
}

// Puts log in place of what the application loaded, as the taps would.
void ShowLog(CTipsographApp& app, const DrinkLog& log) {
  std::lock_guard<std::mutex> hold(app.logLock);
  const DrinkLog loaded = app.Log();
  app.Log() = log;
  // The panel starts as the program starts it, whatever log is shown.
  app.editTime = loaded.editTime;
  app.editGrams = loaded.editGrams;
  app.editWithMeal = loaded.editWithMeal;
  app.limit = loaded.limit;
}

}  // namespace

int TakeShot(const ShotRequest& request, const char* tool) {
  // SIGINT, SIGTERM and SIGHUP end the program the normal way, as they end
  // the program itself, and the run below then removes its folder: from
  // before the folder exists.
  platform::signals::Install();
  // The program's state goes into a folder of our own, and a copy of the
  // program running on this desktop is not found by the single-instance
  // check.
  std::string scratch = MakePrivateFolder(tool);
  if (scratch.empty()) {
    std::fprintf(stderr, "%s: could not make a temporary folder\n", tool);
    return 1;
  }
  std::error_code error;
  auto cannotMake = [&](const std::string& folder) {
    std::fprintf(stderr, "%s: could not make the folder %s: %s\n", tool, folder.c_str(),
                 error.message().c_str());
    std::filesystem::remove_all(scratch, error);
    return 1;
  };
  // The store's folder is made absolute from the working folder: the
  // platform ignores a relative one and would take the user's own store.
  std::string config = scratch + "/config";
  if (!request.config.empty()) config = std::filesystem::absolute(request.config, error).string();
  if (!error) std::filesystem::create_directories(config, error);
  if (error) return cannotMake(request.config.empty() ? config : request.config);
  std::string runtime = scratch + "/run";
  if (!std::filesystem::create_directory(runtime, error) || error) return cannotMake(runtime);
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);

  headless::Select();
  platform::SetExecutableModule(&kExecutableResources);

  int status = 1;
  {
    FrameConfig frameConfig = TipsographConfig(platform::InstanceOf(kExecutableResources));

    CTipsographApp app(&frameConfig);
    if (request.log != nullptr) ShowLog(app, *request.log);
    std::atomic<bool> runEnded = false;
    // Whatever the driver made of it, the program is then asked to end.
    std::thread driver([&] {
      status = Drive(request, tool, runEnded);
      app.RequestQuit();
    });
    // A run that hangs is not waited for: the tool must end.
    std::thread watchdog([&] {
      auto deadline = std::chrono::steady_clock::now() + kPatience + std::chrono::seconds(10);
      while (!runEnded && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      if (!runEnded) {
        std::fprintf(stderr, "%s: the program did not end\n", tool);
        std::error_code ignored;
        std::filesystem::remove_all(scratch, ignored);
        std::_Exit(1);
      }
    });
    app.Run();
    runEnded = true;
    driver.join();
    watchdog.join();
  }  // the application saves its log here

  // The registry commits what the application saved now, into the folder
  // that is still there; left to the process's exit, its commit would make
  // the folder again after it is removed.
  RegFlushKey(HKEY_CURRENT_USER);
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
  return status;
}
