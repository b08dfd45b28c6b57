// The process start-up code: what the device's loader does before it calls
// a program, here for a POSIX process.
//
// The desktop's command line is answered here, before anything of the
// device exists (no registry, no window, no screen): --help and --version
// print on standard output and end the process, anything else is a usage
// error. The program is then called with an empty command line, as the
// device's shell starts it.
#include <windows.h>

#include <platform/resources.h>
#include <platform/signals.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/version.h"
#include "registry_file.h"

// The executable's resource table, made by the resource compiler.
extern const platform::ResourceModule kExecutableResources;

namespace {

constexpr char kUsage[] = "Usage: tipsograph [--help | --version]\n";

constexpr char kHelp[] =
    "Usage: tipsograph [--help | --version]\n"
    "\n"
    "Estimates the alcohol concentration in the blood over the hours after a\n"
    "series of drinks and draws it as a chart against the limit of 0.5 g/L, on a\n"
    "240x320 screen worked with the mouse as a stylus. See tipsograph(1) for the\n"
    "screen's controls.\n"
    "\n"
    "Options:\n"
    "  --help       print this help and exit\n"
    "  --version    print the version and exit\n"
    "\n"
    "Environment:\n"
    "  TIPSOGRAPH_HOST=headless  keep the screen in memory, with no window\n"
    "  TIPSOGRAPH_SCALE=N        the window's starting scale, 1 to 8 (default 2)\n"
    "  XDG_CONFIG_HOME           the folder of the settings (default ~/.config)\n"
    "  XDG_RUNTIME_DIR           where a running copy makes itself known\n"
    "\n"
    "The drinks, the weight and the sex are kept in\n"
    "$XDG_CONFIG_HOME/tipsograph/registry.reg.\n";

constexpr char kVersion[] = "tipsograph " PLATFORM_PROGRAM_VERSION "\n";

// 0 once all of text has reached standard output, 1 (said on standard
// error) when it could not: a full disk or a closed pipe is not a success.
int Print(const char* text) {
  if (std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0) return 0;
  std::fprintf(stderr, "tipsograph: cannot write to standard output: %s\n", std::strerror(errno));
  return 1;
}

int UsageError(const char* what, const char* argument) {
  std::fprintf(stderr, "tipsograph: %s '%s'\n%s", what, argument, kUsage);
  return 2;
}

// The exit status when the command line ends the process before the
// program starts, or -1 when the program is to run.
int AnswerCommandLine(int argc, char** argv) {
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (options && std::strcmp(argument, "--help") == 0) return Print(kHelp);
    if (options && std::strcmp(argument, "--version") == 0) return Print(kVersion);
    if (options && std::strcmp(argument, "--") == 0) {
      options = false;
      continue;
    }
    if (options && argument[0] == '-' && argument[1] != 0)
      return UsageError("unknown option", argument);
    return UsageError("unexpected argument", argument);
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (int status = AnswerCommandLine(argc, argv); status >= 0) return status;
  platform::SetExecutableModule(&kExecutableResources);
  platform::signals::Install();
  static WCHAR commandLine[1] = {0};
  int status = WinMain(platform::InstanceOf(kExecutableResources), nullptr, commandLine, 1);
  // The program's exit save is committed on this thread, before the exit:
  // where the process's exit handlers run on another thread that serves
  // this process's file calls (the browser page's), they cannot also wait
  // for the committing thread in the middle of one.
  platform::registry::CommitFinal();
  return status;
}
