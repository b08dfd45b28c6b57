// Where the single-instance entries live: a folder only the user can
// enter, $XDG_RUNTIME_DIR/tipsograph, else "tipsograph-<uid>" in the
// temporary folder ($TMPDIR or the system's).
#ifndef TIPSOGRAPH_PLATFORM_SRC_INSTANCE_FOLDER_H
#define TIPSOGRAPH_PLATFORM_SRC_INSTANCE_FOLDER_H

#include <string>

namespace platform::instance {

// The folder of the entries, made when missing; "" (and a line on stderr)
// when neither place is fit to hold them.
std::string Folder();

// An entry of ours at path: a socket of this user, not a link or another
// user's file.
bool OurSocket(const std::string& path);

// Says once for each reason that single instance is off; the program runs
// on without it.
void ReportOff(const std::string& why);

}  // namespace platform::instance

#endif
