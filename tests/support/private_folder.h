// A folder of one test's own under the temporary folder, made at once and
// removed with all it holds when the test is done with it.
#ifndef TIPSOGRAPH_TESTS_SUPPORT_PRIVATE_FOLDER_H
#define TIPSOGRAPH_TESTS_SUPPORT_PRIVATE_FOLDER_H

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace testsupport {

class PrivateFolder {
 public:
  explicit PrivateFolder(const std::string& name = "tipsograph-test") {
    std::string pattern = (std::filesystem::temp_directory_path() / (name + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("no private folder for the test");
      std::abort();
    }
    path_ = pattern;
  }
  ~PrivateFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace testsupport

#endif
