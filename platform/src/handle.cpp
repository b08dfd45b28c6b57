// The handle table and the waiter lists of the objects in it. Handle values
// are never reused, so a closed handle stays invalid.
#include "kernel.h"

#include <algorithm>
#include <unordered_map>

namespace platform::kernel {
namespace {

struct HandleTable {
  uintptr_t next = 0x100;
  std::unordered_map<uintptr_t, std::shared_ptr<Object>> objects;
};

// Left to the end of the process on purpose: threads that outlive main
// may still close handles.
HandleTable& Table() {
  static HandleTable* table = new HandleTable;
  return *table;
}

}  // namespace

void Object::RemoveWaiter(ThreadState* thread) {
  std::erase_if(waiters_, [thread](const Registration& r) { return r.thread == thread; });
}

void Object::WakeAll() {
  for (auto& r : waiters_) WakeThread(*r.thread);
}

bool Object::GrantOne() {
  for (auto& r : waiters_) {
    if (r.thread->granted < 0) {
      r.thread->granted = r.index;
      WakeThread(*r.thread);
      return true;
    }
  }
  return false;
}

void Object::GrantAll() {
  while (GrantOne()) {
  }
}

HANDLE Insert(std::shared_ptr<Object> object) {
  HandleTable& table = Table();
  uintptr_t value = table.next;
  table.next += 4;
  table.objects.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<Object> Lookup(HANDLE handle) {
  auto& objects = Table().objects;
  auto it = objects.find(reinterpret_cast<uintptr_t>(handle));
  return it == objects.end() ? nullptr : it->second;
}

bool Remove(HANDLE handle) {
  return Table().objects.erase(reinterpret_cast<uintptr_t>(handle)) > 0;
}

}  // namespace platform::kernel

BOOL CloseHandle(HANDLE handle) {
  std::shared_ptr<platform::kernel::Object> last;  // destroyed after the lock is released
  {
    platform::kernel::Guard guard;
    last = platform::kernel::Lookup(handle);
    if (!last) {
      guard.Unlock();
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    platform::kernel::Remove(handle);
  }
  return TRUE;
}
