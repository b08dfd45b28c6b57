// The testing library's start of a thread's POSIX side, in place of the
// platform's thread_start.cpp: it refuses the next start when a test asks
// (FailNextCreateThread), where running out of threads cannot be made on
// demand.
#include <platform/test_seams.h>

#include <atomic>

#include "../src/kernel.h"

namespace {

// The error code of the next start to fail, or kNoFailure.
constexpr int64_t kNoFailure = -1;
std::atomic<int64_t> g_failNextStart{kNoFailure};

}  // namespace

void platform::testing::FailNextCreateThread(DWORD error) {
  g_failNextStart = error;
}

bool platform::kernel::StartPosixThread(const pthread_attr_t* attributes, void* (*main)(void*),
                                        void* argument, DWORD* error) {
  if (const int64_t code = g_failNextStart.exchange(kNoFailure); code != kNoFailure) {
    *error = DWORD(code);
    return false;
  }
  pthread_t thread;
  if (pthread_create(&thread, attributes, main, argument) == 0) return true;
  *error = ERROR_NOT_ENOUGH_MEMORY;
  return false;
}
