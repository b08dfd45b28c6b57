// What the browser build's C and C++ libraries lack of what the tree uses,
// made from what they have. The web build includes this ahead of every C++
// source; the desktop builds never see it.
#ifndef TIPSOGRAPH_PLATFORM_SRC_WEB_COMPAT_H
#define TIPSOGRAPH_PLATFORM_SRC_WEB_COMPAT_H

#include <version>

#if !defined(__cpp_lib_atomic_ref)
#include <atomic>
#include <type_traits>

namespace std {

// The part of C++20's atomic_ref that the tree uses, on the compiler's
// atomic builtins (the memory orders share the builtins' numbering).
template <class T>
class atomic_ref {
  static_assert(is_trivially_copyable_v<T> && is_integral_v<T>);

 public:
  explicit atomic_ref(T& object) noexcept : object_(&object) {}
  atomic_ref(const atomic_ref&) noexcept = default;
  atomic_ref& operator=(const atomic_ref&) = delete;

  T load(memory_order order = memory_order_seq_cst) const noexcept {
    return __atomic_load_n(object_, int(order));
  }
  void store(T value, memory_order order = memory_order_seq_cst) const noexcept {
    __atomic_store_n(object_, value, int(order));
  }
  T exchange(T value, memory_order order = memory_order_seq_cst) const noexcept {
    return __atomic_exchange_n(object_, value, int(order));
  }
  operator T() const noexcept { return load(); }
  T operator=(T value) const noexcept {
    store(value);
    return value;
  }

 private:
  T* object_;
};

}  // namespace std
#endif

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to,
                         unsigned int flags);
#endif

#endif
