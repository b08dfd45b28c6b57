// The entry of every GoogleTest binary. ctest runs each test in a process of
// its own, several at once, so each process gets private configuration and
// runtime folders: no test touches the user's registry file, and neither a
// file nor a window published by one test is seen by a test running beside
// it. The folders live under TIPSOGRAPH_TEST_HOME (the binary's own folder
// in the build tree) or else the temporary folder, and go away at the end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  testing::InitGoogleTest(&argc, argv);

  const char* home = std::getenv("TIPSOGRAPH_TEST_HOME");
  fs::path base = home != nullptr ? fs::path(home) : fs::temp_directory_path();
  std::error_code error;
  fs::create_directories(base, error);
  std::string pattern = (base / "run-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    perror(("test main: cannot make a private folder in " + base.string()).c_str());
    return 1;
  }
  const fs::path own(pattern);
  fs::create_directory(own / "config");
  fs::create_directory(own / "runtime");
  chmod((own / "runtime").c_str(), 0700);
  setenv("XDG_CONFIG_HOME", (own / "config").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (own / "runtime").c_str(), 1);
  // Tests never open a desktop window unless they ask for one.
  setenv("TIPSOGRAPH_HOST", "headless", 1);

  const int result = RUN_ALL_TESTS();
  fs::remove_all(own, error);
  return result;
}
