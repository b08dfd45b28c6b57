// The registry: HKEY_CURRENT_USER kept in one text file of the user's,
// ${XDG_CONFIG_HOME:-$HOME/.config}/tipsograph/registry.reg, in the registry
// export format. An open key is a handle to a key path; its values are read
// from the file as it is now, so another process's saves become visible.
//
// As on the device, changes are held and written out lazily: each change is
// seen by this process at once, and the changes of a burst go to the file
// together, in one atomic commit (see registry_file.cpp), once the process
// has made no change for a short while, at RegFlushKey, or as the process
// exits. A burst of writes, such as the exit save of a drink log, is thus in
// the file whole or not at all.
#include <windows.h>

#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "registry_file.h"
#include "registry_text.h"
#include "service_thread.h"

namespace {

using platform::registry::Document;
using platform::registry::Edit;
using platform::registry::Fold;
using platform::registry::Location;
using platform::registry::Store;
using platform::registry::Value;
using Clock = std::chrono::steady_clock;

// A commit waits for this much quiet after the last change, and a burst
// that goes on and on is committed this long after its first change.
constexpr auto kQuiet = std::chrono::milliseconds(200);
constexpr auto kLongest = std::chrono::seconds(1);

// The changes not yet in the file, for one file.
struct Batch {
  Location where;
  std::vector<Edit> edits;                                              // in the order made
  std::map<std::pair<std::u16string, std::u16string>, size_t> valueAt;  // folded path, name
  std::set<std::u16string> keys;  // the folded paths of the keys it touches
  Clock::time_point first;
  Clock::time_point last;
  bool failed = false;  // the last commit of these changes failed; wait for a new one

  bool empty() const { return edits.empty(); }
};

struct Registry {
  std::mutex mutex;
  std::condition_variable changed;           // a change, a commit, or the final commit
  std::map<uintptr_t, std::u16string> keys;  // open handles and their key paths
  uintptr_t next = 0x1000;
  Store store;
  Batch batch;
  bool hooked = false;     // the exit's commit is registered
  bool committer = false;  // this process has its committing thread
  bool forked = false;     // a copy made by fork, which starts no thread
  bool final = false;      // the exit's commit is done
  platform::ServiceThread committing;
};

Registry& TheRegistry() {
  static Registry* registry = new Registry;  // outlives every static destructor
  return *registry;
}

LONG CommitLocked(Registry& registry) {
  Batch& batch = registry.batch;
  if (batch.empty()) return ERROR_SUCCESS;
  LONG error = registry.store.Commit(batch.where, batch.edits);
  if (error == ERROR_SUCCESS) {
    batch = Batch();
  } else {
    batch.failed = true;
  }
  registry.changed.notify_all();
  return error;
}

// The committing thread: commits a batch once it has been quiet long
// enough, or has waited the longest a batch may.
void Committer() {
  Registry& registry = TheRegistry();
  std::unique_lock<std::mutex> lock(registry.mutex);
  for (;;) {
    if (registry.final) return;  // the process has made its last commit
    Batch& batch = registry.batch;
    if (batch.empty() || batch.failed) {
      registry.changed.wait(lock);
      continue;
    }
    Clock::time_point due = std::min(batch.last + kQuiet, batch.first + kLongest);
    if (Clock::now() < due) {
      registry.changed.wait_until(lock, due);
      continue;
    }
    CommitLocked(registry);
  }
}

// The process's end by any normal path: exit, a return from main, or a
// signal that ends the program the normal way. The last commit, and then
// the committing thread's end.
void CommitAtExit() {
  Registry& registry = TheRegistry();
  {
    std::lock_guard<std::mutex> guard(registry.mutex);
    CommitLocked(registry);
    registry.final = true;
    registry.changed.notify_all();
  }
  registry.committing.Join();
}

// A copy made by fork has the parent's changes in its view, and commits
// them as its own; it has no committing thread (a copy of a process with
// threads may not start one), so it commits at RegFlushKey, at its exit and
// at its first registry call after the quiet time.
void BeforeFork() {
  TheRegistry().mutex.lock();
}
void AfterForkInParent() {
  TheRegistry().mutex.unlock();
}
void AfterForkInChild() {
  Registry& registry = TheRegistry();
  registry.committer = false;
  registry.forked = true;
  registry.mutex.unlock();
}

// From the first use of the registry on, the process commits as it exits;
// called with the registry's lock held.
void InstallHooks(Registry& registry) {
  if (registry.hooked) return;
  registry.hooked = true;
  std::atexit(CommitAtExit);
  pthread_atfork(BeforeFork, AfterForkInParent, AfterForkInChild);
}

// A copy made by fork commits a batch that is due when it next calls in.
void CommitIfDue(Registry& registry) {
  Batch& batch = registry.batch;
  if (!registry.forked || batch.empty() || batch.failed) return;
  Clock::time_point now = Clock::now();
  if (now >= batch.last + kQuiet || now >= batch.first + kLongest) CommitLocked(registry);
}

// Adds a change to the batch for where; a batch for another file (the
// environment changed) is committed first.
void AddEdit(Registry& registry, const Location& where, Edit edit) {
  Batch& batch = registry.batch;
  if (!batch.empty() && batch.where.file != where.file) CommitLocked(registry);
  Clock::time_point now = Clock::now();
  if (batch.empty()) {
    batch.where = where;
    batch.first = now;
  }
  batch.last = now;
  batch.failed = false;
  batch.keys.insert(Fold(edit.path));
  if (edit.isValue) {
    std::pair<std::u16string, std::u16string> id{Fold(edit.path), Fold(edit.name)};
    auto [at, added] = batch.valueAt.try_emplace(id, batch.edits.size());
    if (!added) {
      batch.edits[at->second].value = std::move(edit.value);
    } else {
      batch.edits.push_back(std::move(edit));
    }
  } else {
    batch.edits.push_back(std::move(edit));
  }
  InstallHooks(registry);
  if (!registry.committer && !registry.forked) {
    registry.committer = registry.committing.Start(Committer);
  }
  registry.changed.notify_all();
}

// The view of this process: the file, with the batch on top of it.
const Value* FindValue(Registry& registry, const std::u16string& path, const std::u16string& name) {
  const Batch& batch = registry.batch;
  auto pending = batch.valueAt.find({Fold(path), Fold(name)});
  if (pending != batch.valueAt.end()) return &batch.edits[pending->second].value;
  return registry.store.document().Find(path, name);
}

bool KeyExists(Registry& registry, const std::u16string& path) {
  if (registry.store.document().KeyExists(path)) return true;
  // A key the batch touches exists, and so do its parents.
  const std::set<std::u16string>& keys = registry.batch.keys;
  std::u16string folded = Fold(path);
  if (keys.contains(folded)) return true;
  folded += u'\\';
  auto below = keys.lower_bound(folded);
  return below != keys.end() && below->starts_with(folded);
}

bool PathOf(Registry& registry, HKEY key, std::u16string* path) {
  if (key == HKEY_CURRENT_USER) {
    path->clear();
    return true;
  }
  auto found = registry.keys.find(reinterpret_cast<uintptr_t>(key));
  if (found == registry.keys.end()) return false;
  *path = found->second;
  return true;
}

HKEY NewHandle(Registry& registry, const std::u16string& path) {
  uintptr_t value = registry.next;
  registry.next += 8;
  // Handle values are never reused, and never meet the predefined keys.
  if (registry.next >= 0x80000000u && registry.next < 0x80000100u) registry.next = 0x80000100u;
  registry.keys[value] = path;
  return reinterpret_cast<HKEY>(value);
}

// The length of a caller's string, looking no further than max + 1 units.
size_t BoundedLength(LPCWSTR text, size_t max) {
  size_t n = 0;
  while (n <= max && text[n] != 0) ++n;
  return n;
}

// base\subKey, each name checked; the empty sub key is the key itself.
LONG Join(const std::u16string& base, LPCWSTR subKey, std::u16string* path) {
  using platform::registry::kMaxKeyPathUnits;
  *path = base;
  if (subKey == nullptr || subKey[0] == 0) return ERROR_SUCCESS;
  size_t length = BoundedLength(subKey, kMaxKeyPathUnits);
  if (length > kMaxKeyPathUnits) return ERROR_INVALID_PARAMETER;
  std::u16string_view sub(subKey, length);
  for (size_t from = 0;;) {
    size_t slash = sub.find(u'\\', from);
    if (!platform::registry::IsValidKeyName(sub.substr(from, slash - from))) {
      return ERROR_INVALID_PARAMETER;
    }
    if (slash == std::u16string_view::npos) break;
    from = slash + 1;
  }
  if (!path->empty()) *path += u'\\';
  *path += sub;
  return path->size() > kMaxKeyPathUnits ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
}

LONG ValueName(LPCWSTR name, std::u16string* out) {
  using platform::registry::kMaxValueNameUnits;
  out->clear();
  if (name == nullptr) return ERROR_SUCCESS;
  size_t length = BoundedLength(name, kMaxValueNameUnits);
  if (length > kMaxValueNameUnits) return ERROR_INVALID_PARAMETER;
  out->assign(name, length);
  return ERROR_SUCCESS;
}

// The file's current state; with no home to keep it in, an empty registry.
bool Refresh(Registry& registry, Location* where) {
  InstallHooks(registry);
  CommitIfDue(registry);
  if (!platform::registry::Locate(where)) {
    registry.store.Forget();
    return false;
  }
  // Changes for a file the environment no longer names go to it first.
  if (!registry.batch.empty() && registry.batch.where.file != where->file) CommitLocked(registry);
  registry.store.Refresh(*where);
  return true;
}

LONG OpenOrCreate(HKEY key, LPCWSTR subKey, PHKEY result, bool create, LPDWORD disposition) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.mutex);
  std::u16string base;
  if (!PathOf(registry, key, &base)) return ERROR_INVALID_HANDLE;
  std::u16string path;
  if (LONG error = Join(base, subKey, &path); error != ERROR_SUCCESS) return error;
  Location where;
  bool located = Refresh(registry, &where);
  bool created = false;
  if (!KeyExists(registry, path)) {
    if (!create) return ERROR_FILE_NOT_FOUND;
    if (!located) return ERROR_REGISTRY_IO_FAILED;
    Edit edit;
    edit.path = path;
    AddEdit(registry, where, std::move(edit));
    created = true;
  }
  *result = NewHandle(registry, path);
  if (disposition != nullptr) {
    *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  }
  return ERROR_SUCCESS;
}

}  // namespace

namespace platform::registry {

bool AwaitFinalCommit(std::chrono::milliseconds bound) {
  Registry& registry = TheRegistry();
  std::unique_lock<std::mutex> lock(registry.mutex);
  // A process that has not used the registry yet may still do so as it
  // ends (a save in a destructor): its exit is waited for all the same.
  InstallHooks(registry);
  return registry.changed.wait_for(lock, bound, [&] { return registry.final; });
}

void CommitPending() {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.mutex);
  CommitLocked(registry);
}

void CommitFinal() {
  CommitAtExit();
}

}  // namespace platform::registry

// The device ignores the class, the options, the access mask and the
// security attributes; so do we.
LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES,
                     PHKEY result, LPDWORD disposition) {
  return OpenOrCreate(key, subKey, result, true, disposition);
}

LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM, PHKEY result) {
  return OpenOrCreate(key, subKey, result, false, nullptr);
}

LONG RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD size) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.mutex);
  std::u16string path;
  if (!PathOf(registry, key, &path)) return ERROR_INVALID_HANDLE;
  std::u16string name;
  if (LONG error = ValueName(valueName, &name); error != ERROR_SUCCESS) return error;
  if (!platform::registry::IsValidValueName(name)) return ERROR_INVALID_PARAMETER;
  if (size > platform::registry::kMaxValueBytes || (size > 0 && data == nullptr)) {
    return ERROR_INVALID_PARAMETER;
  }
  Location where;
  if (!Refresh(registry, &where)) return ERROR_REGISTRY_IO_FAILED;
  Edit edit;
  edit.path = std::move(path);
  edit.name = std::move(name);
  edit.isValue = true;
  edit.value.type = type;
  if (size > 0) edit.value.data.assign(data, data + size);
  // A key that another process removed meanwhile comes back with the value.
  AddEdit(registry, where, std::move(edit));
  return ERROR_SUCCESS;
}

LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                      LPDWORD size) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.mutex);
  std::u16string path;
  if (!PathOf(registry, key, &path)) return ERROR_INVALID_HANDLE;
  if (reserved != nullptr || (data != nullptr && size == nullptr)) return ERROR_INVALID_PARAMETER;
  std::u16string name;
  if (LONG error = ValueName(valueName, &name); error != ERROR_SUCCESS) return error;
  Location where;
  Refresh(registry, &where);
  const Value* value = FindValue(registry, path, name);
  if (value == nullptr) return ERROR_FILE_NOT_FOUND;
  return AnswerQuery(*value, type, data, size);
}

// Commits every change this process has made, not only the key's.
LONG RegFlushKey(HKEY key) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.mutex);
  std::u16string path;
  if (!PathOf(registry, key, &path)) return ERROR_INVALID_HANDLE;
  return CommitLocked(registry);
}

LONG RegCloseKey(HKEY key) {
  if (key == HKEY_CURRENT_USER) return ERROR_SUCCESS;
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.mutex);
  return registry.keys.erase(reinterpret_cast<uintptr_t>(key)) == 1 ? ERROR_SUCCESS
                                                                    : ERROR_INVALID_HANDLE;
}
