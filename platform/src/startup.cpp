// The process start-up code: what the device's loader does before it calls
// a program, here for a POSIX process.
#include <windows.h>

#include <platform/resources.h>

// The executable's resource table, made by the resource compiler.
extern const platform::ResourceModule kExecutableResources;

int main(int, char**) {
  platform::SetExecutableModule(&kExecutableResources);
  static WCHAR commandLine[1] = {0};
  return WinMain(platform::InstanceOf(kExecutableResources), nullptr, commandLine, 1);
}
