// Everything about the names in a folder that a writer or a reader could
// change, taken before and compared after: what each one is, its bytes or
// where it links, its inode, mode, device and times. The bytes are read
// without moving the access time on, so that the test's own look is not
// taken for the program's.
#ifndef TIPSOGRAPH_TESTS_SUPPORT_FILE_STATE_H
#define TIPSOGRAPH_TESTS_SUPPORT_FILE_STATE_H

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

namespace testsupport {

// Whether the access time is part of the state: a reader that must leave
// a file as it was must not move it on either; a writer's test leaves it
// out.
enum class AccessTime { Ignored, Compared };

struct FileState {
  std::filesystem::file_type type = std::filesystem::file_type::none;
  std::string bytes;  // of a regular file
  std::string link;   // of a symbolic link
  ino_t inode = 0;
  mode_t mode = 0;
  dev_t device = 0;  // of a device node
  timespec modified{}, changed{}, accessed{};

  bool operator==(const FileState& other) const {
    auto same = [](const timespec& a, const timespec& b) {
      return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    };
    return type == other.type && bytes == other.bytes && link == other.link &&
           inode == other.inode && mode == other.mode && device == other.device &&
           same(modified, other.modified) && same(changed, other.changed) &&
           same(accessed, other.accessed);
  }
};

// A regular file's bytes, read without moving its access time on where
// the file's owner allows that.
inline std::string PeekFile(const std::filesystem::path& path) {
  std::string bytes;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOATIME);
  if (fd < 0) fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  char chunk[4096];
  for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;) bytes.append(chunk, size_t(n));
  close(fd);
  return bytes;
}

// The name itself: a link is not followed.
inline FileState StateOf(const std::filesystem::path& path, AccessTime access) {
  FileState state;
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return state;
  state.type = std::filesystem::symlink_status(path).type();
  if (S_ISREG(info.st_mode)) state.bytes = PeekFile(path);
  if (S_ISLNK(info.st_mode)) state.link = std::filesystem::read_symlink(path).string();
  state.inode = info.st_ino;
  state.mode = info.st_mode;
  state.device = info.st_rdev;
  state.modified = info.st_mtim;
  state.changed = info.st_ctim;
  if (access == AccessTime::Compared) state.accessed = info.st_atim;
  return state;
}

inline std::map<std::string, FileState> FolderState(const std::filesystem::path& folder,
                                                    AccessTime access) {
  std::map<std::string, FileState> entries;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    entries[entry.path().filename().string()] = StateOf(entry.path(), access);
  }
  return entries;
}

}  // namespace testsupport

#endif
