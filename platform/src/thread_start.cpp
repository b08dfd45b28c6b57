// A thread's POSIX side, started on its own in this unit so that a test
// build can link a version that refuses (platform/testing).
#include "kernel.h"

bool platform::kernel::StartPosixThread(const pthread_attr_t* attributes, void* (*main)(void*),
                                        void* argument, DWORD* error) {
  pthread_t thread;
  if (pthread_create(&thread, attributes, main, argument) == 0) return true;
  *error = ERROR_NOT_ENOUGH_MEMORY;
  return false;
}
