// screenshot OUT.png [--scale N] [--tap X,Y]... [--config DIR]
//
// Runs the real application on the headless device screen, taps the given
// panel points in order, and writes a frame that shows the last of them as
// PNG, scaled N times (default 1). The application keeps its
// settings in a private temporary folder, so every run is a first start,
// unless --config names the folder to use as XDG_CONFIG_HOME (its registry
// file is read at start and written as the program writes it; a relative
// folder is taken from the working folder).
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Shot.h"

namespace {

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

ShotRequest Parse(int argc, char** argv) {
  ShotRequest options;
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

}  // namespace

int main(int argc, char** argv) {
  return TakeShot(Parse(argc, argv), "screenshot");
}
