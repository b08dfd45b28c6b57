// Saving a file whole, for the registry file and the device screen's
// pictures. A save writes a temporary beside the file and
// renames it over the file once it is complete, so that the file is at every
// moment either the old one or the new one.
#ifndef TIPSOGRAPH_PLATFORM_FILE_SAVE_H
#define TIPSOGRAPH_PLATFORM_FILE_SAVE_H

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::files {

std::string ErrorText(int error);

// "/a/b/c" gives "/a/b" and "c"; a bare name lives in ".".
std::string FolderOf(const std::string& path);
std::string BaseOf(const std::string& path);

// The file that saves to path go to: path itself, or what a symbolic link
// there points to, followed to its end (which need not exist yet). A link
// stays a link.
bool FollowLinks(const std::string& path, std::string* target, std::string* why);

bool WriteAll(int fd, std::string_view bytes);
// Makes a rename in folder durable, as far as the folder can be synced.
void SyncFolder(const std::string& folder);
// From the first call on, a write that would make a file larger than the
// process may (ulimit -f) fails with EFBIG instead of ending the process
// part-way through a save. A handler the process set itself is left alone.
void IgnoreFileSizeSignal();

// Writes bytes to temporary, a new file in target's folder (created
// exclusively, with createMode less the umask; then set to exactly
// exactMode unless that is negative), syncs it and renames it over target.
// On failure the temporary is gone, target is as it was, and why says what
// failed.
bool ReplaceWhole(const std::string& target, const std::string& temporary, std::string_view bytes,
                  mode_t createMode, int exactMode, std::string* why);

// Writes bytes to path as a user's file is written: a regular file there,
// or at the end of a symbolic link there, is replaced whole (ReplaceWhole,
// keeping its permissions; a new one gets those the umask leaves), and only
// if this user may write it; anything else (a device, a pipe) is written to
// as it is, never created, truncated, removed or replaced. On failure what
// was there is as it was, and why says what failed.
bool WriteWhole(const std::string& path, std::string_view bytes, std::string* why);

}  // namespace platform::files

#endif
