// A device program for the registry's commit tests.
//   registry_helper exit-save <tag> <count>
//     shows a window and pumps messages until it is destroyed (SIGTERM
//     closes it), then saves a drink log of count entries marked with tag,
//     one value at a time as the program's own exit save does, and returns.
//     Prints "ready" once the window is up.
//   registry_helper get <name>
//     prints the value's text, or "absent".
//   registry_helper start-save
//     what a start and an exit do with the file: reads the drink log's
//     count, saves two values and commits; prints the count as get does,
//     "saved <error>", and "peak <kB>", the most memory the process has
//     held since it started (its own high-water mark, not its parent's).
#include <windows.h>

#include <platform/signals.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const WCHAR kKey[] = u"Software\\Morvel\\Tipsograph";

std::u16string Wide(const std::string& text) {
  return std::u16string(text.begin(), text.end());
}

void Say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

void Write(const std::string& name, const std::string& text) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                      nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return;
  }
  std::u16string wideName = Wide(name);
  std::u16string wideText = Wide(text);
  RegSetValueExW(key, wideName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(wideText.c_str()),
                 DWORD(2 * (wideText.size() + 1)));
  RegCloseKey(key);
}

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

int ExitSave(const std::string& tag, int count) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = Procedure;
  wc.lpszClassName = u"RegistryHelper";
  if (RegisterClassW(&wc) == 0) return 2;
  HWND window = CreateWindowExW(0, wc.lpszClassName, u"Registry helper", WS_VISIBLE, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                nullptr, nullptr);
  if (window == nullptr) return 3;
  Say("ready");
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  // What the program's destructor does once its window is gone.
  Write("nbmoment", std::to_string(count));
  for (int i = 0; i < count; ++i) Write("data_" + std::to_string(i), tag + "/" + std::to_string(i));
  Write("weight", tag + "/w");
  Write("sex", tag + "/s");
  return 0;
}

int Get(const std::string& name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
    Say("absent");
    return 0;
  }
  WCHAR data[512] = {};
  DWORD size = sizeof data - 2;
  std::u16string wideName = Wide(name);
  LONG error = RegQueryValueExW(key, wideName.c_str(), nullptr, nullptr,
                                reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(key);
  if (error != ERROR_SUCCESS) {
    Say("absent");
    return 0;
  }
  std::string text;
  for (const WCHAR* p = data; *p != 0; ++p) text.push_back(char(*p));
  Say(text.c_str());
  return 0;
}

int StartAndSave() {
  Get("nbmoment");
  Write("weight", "80");
  Write("sex", "0");
  std::printf("saved %ld\n", static_cast<long>(RegFlushKey(HKEY_CURRENT_USER)));
  long peak = -1;
  if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, status) != nullptr) {
      if (std::strncmp(line, "VmHWM:", 6) == 0) peak = std::atol(line + 6);
    }
    std::fclose(status);
  }
  std::printf("peak %ld\n", peak);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // As the start-up code of a device program does.
  platform::signals::Install();
  if (argc == 4 && std::strcmp(argv[1], "exit-save") == 0)
    return ExitSave(argv[2], std::atoi(argv[3]));
  if (argc == 3 && std::strcmp(argv[1], "get") == 0) return Get(argv[2]);
  if (argc == 2 && std::strcmp(argv[1], "start-save") == 0) return StartAndSave();
  std::fprintf(stderr,
               "usage: registry_helper exit-save <tag> <count> | get <name> | start-save\n");
  return 1;
}
