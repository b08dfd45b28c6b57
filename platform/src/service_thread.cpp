#include "service_thread.h"

#include <pthread.h>

#include <atomic>
#include <mutex>
#include <utility>

namespace platform {

namespace {

// Counts the forks this process came from: a thread started in another
// generation is not this process's. Changed only in a fork's child, where
// one thread runs; no lock, so that no lock order with the owners' locks
// (which their own fork hooks take) can arise.
std::atomic<int> g_generation{0};

void AfterForkInChild() {
  g_generation.fetch_add(1, std::memory_order_relaxed);
}

void* RunBody(void* argument) {
  auto* body = static_cast<std::function<void()>*>(argument);
  (*body)();
  delete body;
  return nullptr;
}

}  // namespace

struct ServiceThread::Slot {
  pthread_t id;
  int generation;
};

// The owner starts and joins its thread under its own lock, or once.
bool ServiceThread::Start(std::function<void()> body) {
  static std::once_flag hooked;
  std::call_once(hooked, [] { pthread_atfork(nullptr, nullptr, AfterForkInChild); });
  auto* slot = new Slot{};
  auto* argument = new std::function<void()>(std::move(body));
  sigset_t set = ProcessSignals();
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &set, &previous);
  const bool made = pthread_create(&slot->id, nullptr, RunBody, argument) == 0;
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (!made) {
    delete argument;
    delete slot;
    return false;
  }
  slot->generation = g_generation.load(std::memory_order_relaxed);
  slot_ = slot;
  return true;
}

void ServiceThread::Join() {
  Slot* slot = std::exchange(slot_, nullptr);
  if (slot == nullptr) return;
  if (slot->generation != g_generation.load(std::memory_order_relaxed) ||
      pthread_equal(slot->id, pthread_self())) {
    return;  // not ours to wait for
  }
  pthread_join(slot->id, nullptr);
  delete slot;
}

}  // namespace platform
