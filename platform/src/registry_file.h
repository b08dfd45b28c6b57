// The file that holds HKEY_CURRENT_USER: where it is, reading it again when
// it changed, and committing a batch of changes to it atomically under a
// lock, merged with whatever other processes saved.
#ifndef TIPSOGRAPH_PLATFORM_REGISTRY_FILE_H
#define TIPSOGRAPH_PLATFORM_REGISTRY_FILE_H

#include <sys/types.h>

#include <cstdint>
#include <chrono>
#include <string>
#include <vector>

#include "registry_text.h"

namespace platform::registry {

struct Location {
  std::string folder;  // ${XDG_CONFIG_HOME:-$HOME/.config}/tipsograph
  std::string file;    // registry.reg in it
};

// False when neither the environment nor the user database names a home.
bool Locate(Location* where);

// The whole of an open file into bytes, up to the most a registry file may
// hold; false with a reason when it cannot be read.
bool ReadAll(int fd, std::string* bytes, std::string* why);

// One process's view of the file. Not thread-safe: the caller serialises.
class Store {
 public:
  // The state with no file at all.
  void Forget();
  // Reads the file again if it changed since it was last read. Writes
  // nothing, except that a file that cannot be read is set aside.
  void Refresh(const Location& where);
  const Document& document() const { return document_; }
  // Under the lock: reads the file as it is now, applies the batch to it and
  // saves the result if it changed, all of it or nothing. On failure the
  // file stays as it was and a line on stderr says why.
  // ERROR_SUCCESS or ERROR_REGISTRY_IO_FAILED.
  LONG Commit(const Location& where, const std::vector<Edit>& edits);

 private:
  struct Identity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t modified = 0;  // ns
    bool operator==(const Identity&) const = default;
  };
  static bool StatFile(const std::string& path, Identity* id);
  void Select(const Location& where);
  bool Current() const;
  void Load(const Location& where, bool locked, int depth = 0);
  void SetAside(const Location& where, const Identity& id, const std::string& why, int depth);
  void Adopt(Document document, const Identity& id);

  std::string path_;
  bool known_ = false;    // id_ and document_ describe path_
  bool blocked_ = false;  // the file at id_ cannot be read and is not ours to replace
  Identity id_;
  Document document_;
};

// The process's end, as the signal handling sees it: waits until the
// registry's final commit (made as the process exits, whether or not it
// used the registry before) is done, or until the bound has passed; true
// when it is done.
bool AwaitFinalCommit(std::chrono::milliseconds bound);
// Commits whatever changes are pending, now.
void CommitPending();
// The process's last commit, and the committing thread's end, made by the
// thread that calls it; the exit makes it again for what comes after
// (a save in a static destructor), with no thread left to wait for.
void CommitFinal();

}  // namespace platform::registry

#endif
