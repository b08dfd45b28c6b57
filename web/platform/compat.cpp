// renameat2 for the browser's file system, which has only the plain rename:
// one process owns that file system, so "no replace" is a check before the
// rename with nobody to race it.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to,
                         unsigned int flags) {
  if ((flags & ~unsigned(RENAME_NOREPLACE)) != 0) {
    errno = EINVAL;
    return -1;
  }
  if ((flags & RENAME_NOREPLACE) != 0) {
    struct stat info {};
    if (fstatat(toFolder, to, &info, AT_SYMLINK_NOFOLLOW) == 0) {
      errno = EEXIST;
      return -1;
    }
    if (errno != ENOENT) return -1;
  }
  return renameat(fromFolder, from, toFolder, to);
}
