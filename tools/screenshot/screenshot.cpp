// screenshot OUT.png [--scale N] [--tap X,Y]... [--config DIR]
//
// Runs the real application on the headless device screen, taps the given
// panel points in order, and writes a frame that shows the last of them as
// PNG, scaled N times (default 1). The application keeps its
// settings in a private temporary folder, so every run is a first start,
// unless --config names the folder to use as XDG_CONFIG_HOME (its registry
// file is read at start and written at the end, as the program does).
#include <windows.h>

#include <platform/headless.h>
#include <platform/resources.h>
#include <stdlib.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "estimator/TipsographApp.h"

extern const platform::ResourceModule kExecutableResources;

namespace {

namespace headless = platform::headless;

// A run that takes longer than this is stuck: the tool gives up.
constexpr auto kPatience = std::chrono::seconds(20);
// Taps are handled on the main thread and drawn on the render thread's
// next frame; a frame already under way when a tap lands still shows the
// old state. Waiting for this many frames after a tap gets past it.
constexpr uint64_t kFramesAfterTap = 3;

struct Options {
  std::string output;
  int scale = 1;
  std::vector<POINT> taps;
  std::string config;
};

[[noreturn]] void Usage() {
  std::fprintf(stderr, "usage: screenshot OUT.png [--scale N] [--tap X,Y]... [--config DIR]\n");
  std::exit(2);
}

bool ParseInt(const std::string& text, long low, long high, long* value) {
  char* end = nullptr;
  errno = 0;
  long parsed = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno != 0 || parsed < low || parsed > high) return false;
  *value = parsed;
  return true;
}

Options Parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    bool hasValue = i + 1 < argc;
    if (arg == "--scale" && hasValue) {
      long scale = 0;
      if (!ParseInt(argv[++i], 1, 16, &scale)) Usage();
      options.scale = int(scale);
    } else if (arg == "--tap" && hasValue) {
      std::string point = argv[++i];
      size_t comma = point.find(',');
      long x = 0;
      long y = 0;
      if (comma == std::string::npos || !ParseInt(point.substr(0, comma), 0, 239, &x) ||
          !ParseInt(point.substr(comma + 1), 0, 319, &y)) {
        Usage();
      }
      options.taps.push_back(POINT{LONG(x), LONG(y)});
    } else if (arg == "--config" && hasValue) {
      options.config = argv[++i];
    } else if (!arg.empty() && arg[0] != '-' && options.output.empty()) {
      options.output = arg;
    } else {
      Usage();
    }
  }
  if (options.output.empty()) Usage();
  return options;
}

// Waits until more than `seen` frames have been presented; false when the
// run ends or the patience runs out first.
bool WaitForFrameAfter(uint64_t seen, const std::atomic<bool>& runEnded,
                       std::chrono::steady_clock::time_point deadline) {
  while (!runEnded && std::chrono::steady_clock::now() < deadline) {
    if (headless::WaitForFrame(seen, 50) > seen) return true;
  }
  return false;
}

// The driver: taps once the program shows its screen, then waits for the
// frame to save. Returns the tool's exit code.
int Drive(const Options& options, const std::atomic<bool>& runEnded) {
  auto deadline = std::chrono::steady_clock::now() + kPatience;
  if (!WaitForFrameAfter(0, runEnded, deadline)) {
    std::fprintf(stderr, "screenshot: the program presented no frame\n");
    return 1;
  }
  for (const POINT& tap : options.taps) {
    uint64_t seen = headless::FrameCount();
    headless::Tap(int(tap.x), int(tap.y));
    if (!WaitForFrameAfter(seen + kFramesAfterTap - 1, runEnded, deadline)) {
      std::fprintf(stderr, "screenshot: no frame after the tap at %ld,%ld\n", long(tap.x),
                   long(tap.y));
      return 1;
    }
  }
  if (options.taps.empty() && !WaitForFrameAfter(kFramesAfterTap - 1, runEnded, deadline)) {
    std::fprintf(stderr, "screenshot: the program stopped presenting frames\n");
    return 1;
  }
  if (!headless::WritePng(options.output, options.scale)) {
    std::fprintf(stderr, "screenshot: could not write %s\n", options.output.c_str());
    return 1;
  }
  return 0;
}

std::string MakePrivateFolder() {
  std::error_code error;
  std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
  if (error) return "";
  std::string pattern = (temporary / "screenshot.XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return "";
  return pattern;
}

}  // namespace

int main(int argc, char** argv) {
  Options options = Parse(argc, argv);

  // The program's state goes into a folder of our own, and a copy of the
  // program running on this desktop is not found by the single-instance
  // check.
  std::string scratch = MakePrivateFolder();
  if (scratch.empty()) {
    std::fprintf(stderr, "screenshot: could not make a temporary folder\n");
    return 1;
  }
  std::string config = options.config.empty() ? scratch + "/config" : options.config;
  std::string runtime = scratch + "/run";
  std::filesystem::create_directories(config);
  std::filesystem::create_directory(runtime);
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);

  headless::Select();
  platform::SetExecutableModule(&kExecutableResources);

  int status = 1;
  {
    // As the program entry fills it.
    FrameConfig frameConfig{};
    frameConfig.instance = platform::InstanceOf(kExecutableResources);
    frameConfig.appName = TEXT("Tipsograph");
    frameConfig.framesPerSecond = 20;
    frameConfig.displayFlags = 0x1000;
    frameConfig.displayMode = 1;
    frameConfig.iconId = 101;

    CTipsographApp app(&frameConfig);
    std::atomic<bool> runEnded = false;
    // Whatever the driver made of it, the program is then asked to end.
    std::thread driver([&] {
      status = Drive(options, runEnded);
      app.RequestQuit();
    });
    // A run that hangs is not waited for: the tool must end.
    std::thread watchdog([&] {
      auto deadline = std::chrono::steady_clock::now() + kPatience + std::chrono::seconds(10);
      while (!runEnded && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      if (!runEnded) {
        std::fprintf(stderr, "screenshot: the program did not end\n");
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

  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
  return status;
}
