// A private XDG_CONFIG_HOME for one test: the registry file of the test
// lives in it and both go away with the test.
#ifndef TIPSOGRAPH_TESTS_SUPPORT_TEMP_CONFIG_H
#define TIPSOGRAPH_TESTS_SUPPORT_TEMP_CONFIG_H

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <unistd.h>

#include "support/scoped_env.h"

namespace testsupport {

class TempConfigHome {
 public:
  TempConfigHome() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tipsograph-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = pattern;
    env_.emplace("XDG_CONFIG_HOME", dir_.string());
  }
  ~TempConfigHome() {
    env_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  TempConfigHome(const TempConfigHome&) = delete;
  TempConfigHome& operator=(const TempConfigHome&) = delete;

  std::filesystem::path dir() const { return dir_; }
  std::filesystem::path registryFile() const { return dir_ / "tipsograph" / "registry.reg"; }

  std::string ReadRegistryFile() const {
    std::ifstream in(registryFile(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::filesystem::path dir_;
  std::optional<ScopedEnv> env_;
};

}  // namespace testsupport

#endif
