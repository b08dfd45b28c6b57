// A private XDG_CONFIG_HOME for one test: the registry file of the test
// lives in it and both go away with the test.
#ifndef TIPSOGRAPH_TESTS_SUPPORT_TEMP_CONFIG_H
#define TIPSOGRAPH_TESTS_SUPPORT_TEMP_CONFIG_H

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>
#include <windows.h>

#include "support/private_folder.h"
#include "support/scoped_env.h"

namespace testsupport {

class TempConfigHome {
 public:
  TempConfigHome() = default;
  // What the test wrote goes to its own folder, before the variable is put
  // back and the folder removed.
  ~TempConfigHome() { RegFlushKey(HKEY_CURRENT_USER); }
  TempConfigHome(const TempConfigHome&) = delete;
  TempConfigHome& operator=(const TempConfigHome&) = delete;

  std::filesystem::path dir() const { return dir_; }
  std::filesystem::path registryFile() const { return dir_ / "tipsograph" / "registry.reg"; }

  // The file with every change made so far committed.
  std::string ReadRegistryFile() const {
    RegFlushKey(HKEY_CURRENT_USER);
    std::ifstream in(registryFile(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  PrivateFolder folder_;
  std::filesystem::path dir_ = folder_.path();
  ScopedEnv env_{"XDG_CONFIG_HOME", dir_.string()};
};

}  // namespace testsupport

#endif
