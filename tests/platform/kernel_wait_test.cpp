// Events, threads and the one wait behind WaitForSingleObject and
// MsgWaitForMultipleObjectsEx (off the host thread).
#include <windows.h>

#include <gtest/gtest.h>
#include <platform/test_seams.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "support/queue.h"

namespace {

using Clock = std::chrono::steady_clock;

// A bound that only a hang exceeds.
constexpr DWORD kHangMs = 10000;

// duration_cast truncates toward zero, so 59.9 ms counts as 59. A check that at least 60 ms passed
// therefore needs the full 60.
long long MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

using testsupport::DrainQueue;

// Waits until n threads are in a wait on handle, or the hang bound passes.
bool ReachesWaiting(HANDLE handle, int n) {
  auto start = Clock::now();
  // The count is read before the clock, so a condition that already holds returns without
  // sleeping. More than n waiting threads also pass.
  while (platform::testing::ThreadsWaitingOn(handle) < n) {
    if (MsSince(start) > kHangMs) return false;
    Sleep(1);
  }
  return true;
}

// Waits until counter reaches at least n, or the hang bound passes.
bool ReachesCount(const std::atomic<int>& counter, int n) {
  auto start = Clock::now();
  // The counter may already be past n when this returns. A test that needs exactly n has to pause
  // and read the counter again.
  while (counter.load() < n) {
    if (MsSince(start) > kHangMs) return false;
    Sleep(1);
  }
  return true;
}

TEST(KernelHandles, InvalidAndClosedHandlesFail) {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  EXPECT_TRUE(CloseHandle(event));

  // Three ways a handle can be bad. The test creates nothing after the close, so it cannot itself
  // have caused the closed value to be handed out again.
  struct Case {
    const char* what;
    HANDLE handle;
  } cases[] = {{"null", nullptr}, {"closed", event}, {"never made", reinterpret_cast<HANDLE>(0x7)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared before each call, so that the code left by the call before cannot satisfy the next
    // check.
    SetLastError(0);
    EXPECT_FALSE(CloseHandle(c.handle));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    SetLastError(0);
    EXPECT_EQ(WaitForSingleObject(c.handle, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    SetLastError(0);
    EXPECT_FALSE(SetEvent(c.handle));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  }
}

TEST(KernelHandles, ThreadHandleIsNoEventAndEventNoThread) {
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  DWORD code = 0;
  EXPECT_FALSE(GetExitCodeThread(event, &code));
  // ResumeThread returns the previous suspend count, where 0 is a valid answer, so failure is
  // reported as all bits set.
  EXPECT_EQ(ResumeThread(event), 0xFFFFFFFFu);
  // The handle is a good event here. Only the operation code 99 is wrong, hence a parameter error
  // and not a handle error.
  EXPECT_FALSE(EventModify(event, 99));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  CloseHandle(event);
}

TEST(KernelEvents, StateAfterEachOperation) {
  // Each row: how the event is made, what is done to it with nobody
  // waiting, and what two zero-timeout waits then return.
  enum Op { kNone, kSet, kReset, kPulse, kSetTwice };
  // The second wait is what tells the two kinds apart: a manual-reset event stays signalled after
  // a successful wait, while an auto-reset one is used up by it.
  struct Case {
    BOOL manual;
    BOOL initial;
    Op op;
    DWORD first;
    DWORD second;
  } cases[] = {
      {TRUE, TRUE, kNone, WAIT_OBJECT_0, WAIT_OBJECT_0},
      {FALSE, TRUE, kNone, WAIT_OBJECT_0, WAIT_TIMEOUT},
      {TRUE, FALSE, kNone, WAIT_TIMEOUT, WAIT_TIMEOUT},
      {FALSE, FALSE, kSet, WAIT_OBJECT_0, WAIT_TIMEOUT},
      {FALSE, FALSE, kSetTwice, WAIT_OBJECT_0, WAIT_TIMEOUT},  // a set event stays one signal
      {TRUE, FALSE, kSet, WAIT_OBJECT_0, WAIT_OBJECT_0},
      {TRUE, TRUE, kReset, WAIT_TIMEOUT, WAIT_TIMEOUT},
      {FALSE, TRUE, kReset, WAIT_TIMEOUT, WAIT_TIMEOUT},
      {TRUE, TRUE, kPulse, WAIT_TIMEOUT, WAIT_TIMEOUT},  // pulse with no waiter: just reset
      {FALSE, FALSE, kPulse, WAIT_TIMEOUT, WAIT_TIMEOUT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "manual " << c.manual << " initial " << c.initial << " op " << c.op);
    // Each row gets a fresh event, so no signal carries over from the row before.
    HANDLE event = CreateEventW(nullptr, c.manual, c.initial, nullptr);
    ASSERT_NE(event, nullptr);
    switch (c.op) {
      case kNone:
        break;
      case kSet:
        EXPECT_TRUE(SetEvent(event));
        break;
      case kSetTwice:
        SetEvent(event);
        SetEvent(event);
        break;
      case kReset:
        EXPECT_TRUE(ResetEvent(event));
        break;
      case kPulse:
        EXPECT_TRUE(PulseEvent(event));
        break;
    }
    // A zero timeout never blocks, but a successful wait still consumes an auto-reset signal. The
    // auto-reset event made signalled thus gives WAIT_OBJECT_0 here and WAIT_TIMEOUT on the next
    // line.
    EXPECT_EQ(WaitForSingleObject(event, 0), c.first);
    EXPECT_EQ(WaitForSingleObject(event, 0), c.second);
    CloseHandle(event);
  }
}

// Threads blocked on one event; each counts itself out when released.
class Waiters {
 public:
  // The threads capture this, so the object has to stay in place until they are joined. The
  // constructor returns only after all n threads are in the wait or the hang bound has passed, and
  // AllWaiting tells which.
  Waiters(HANDLE event, int n) {
    for (int i = 0; i < n; ++i) {
      threads_.emplace_back([this, event] {
        // Only a real release counts; a wait that fails ends the thread without touching the
        // counter.
        if (WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0) released_++;
      });
    }
    // Every thread registered in the wait: a set or a pulse now reaches it.
    waiting_ = ReachesWaiting(event, n);
  }
  // The waits are INFINITE and join has no bound, so a test has to release every thread before the
  // object goes out of scope.
  ~Waiters() {
    for (auto& t : threads_) t.join();
  }
  bool AllWaiting() const { return waiting_; }
  int Released() const { return released_.load(); }
  const std::atomic<int>& Counter() const { return released_; }

 private:
  bool waiting_ = false;
  // Atomic because the waiting threads increment it while the test thread polls it.
  std::atomic<int> released_{0};
  std::vector<std::thread> threads_;
};

TEST(KernelEvents, AutoResetReleasesExactlyOneWaitPerSet) {
  constexpr int kWaiters = 4;
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  {
    Waiters waiters(event, kWaiters);
    ASSERT_TRUE(waiters.AllWaiting());
    // One set at a time, each followed by its release. Two sets with no release between them could
    // merge into one signal and leave a thread waiting. After the fourth set all four threads are
    // out and the destructor can join them.
    for (int set = 1; set <= kWaiters; ++set) {
      SetEvent(event);
      ASSERT_TRUE(ReachesCount(waiters.Counter(), set));
      Sleep(30);  // a second release would show by now
      EXPECT_EQ(waiters.Released(), set);
    }
  }
  // every set went to a waiter: none is left in the event
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  CloseHandle(event);
}

TEST(KernelEvents, PulseReleasesTheCurrentWaitsAndLeavesTheEventReset) {
  // With three threads waiting, a pulse frees all of them on a manual-reset event and a single one
  // on an auto-reset event.
  struct Case {
    BOOL manual;
    int released;
  } cases[] = {{TRUE, 3}, {FALSE, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.manual ? "manual" : "auto");
    HANDLE event = CreateEventW(nullptr, c.manual, FALSE, nullptr);
    {
      Waiters waiters(event, 3);
      ASSERT_TRUE(waiters.AllWaiting());
      PulseEvent(event);
      ASSERT_TRUE(ReachesCount(waiters.Counter(), c.released));
      // ReachesCount proves only a lower bound; the pause gives a surplus release time to show
      // before the exact check.
      Sleep(30);
      EXPECT_EQ(waiters.Released(), c.released);
      // In the auto row two threads are still blocked at this point, so a signal left behind by
      // the pulse would show here or as a surplus release.
      EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
      // release the rest
      for (int i = c.released; i < 3; ++i) {
        // In the auto row i runs over 1 and 2: each set frees one more thread, and the count must
        // reach 2, then 3, before the loop goes on. In the manual row the pulse has already freed
        // all three, so the loop does not run.
        SetEvent(event);
        ASSERT_TRUE(ReachesCount(waiters.Counter(), i + 1));
        if (c.manual) ResetEvent(event);
      }
    }
    CloseHandle(event);
  }
}

TEST(KernelEvents, ManualResetReleasesEveryWait) {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  {
    Waiters waiters(event, 3);
    ASSERT_TRUE(waiters.AllWaiting());
    SetEvent(event);
    EXPECT_TRUE(ReachesCount(waiters.Counter(), 3));
  }
  // Three waits have succeeded on the event by now, and none of them consumed the signal.
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  CloseHandle(event);
}

// The counter belongs to the test's stack frame, so a test must not return before the thread has
// done its increment.
DWORD WINAPI CountAndReturn(LPVOID parameter) {
  auto* ran = static_cast<std::atomic<int>*>(parameter);
  ran->fetch_add(1);
  return 42;
}

TEST(KernelThreads, SuspendedThreadRunsNothingBeforeResume) {
  std::atomic<int> ran{0};
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, CountAndReturn, &ran, CREATE_SUSPENDED, &id);
  ASSERT_NE(thread, nullptr);
  EXPECT_NE(id, 0u);
  EXPECT_NE(id, GetCurrentThreadId());

  // Time enough for a thread that wrongly started to show itself in the counter.
  Sleep(50);
  EXPECT_EQ(ran.load(), 0);
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 259u);  // still active

  // The return value is the suspend count before the call: 1 for a thread created suspended, and 0
  // for the second call further down.
  EXPECT_EQ(ResumeThread(thread), 1u);
  EXPECT_EQ(WaitForSingleObject(thread, kHangMs), WAIT_OBJECT_0);
  // Read after the wait on the thread's handle, so the thread has ended and the count is final.
  EXPECT_EQ(ran.load(), 1);
  EXPECT_EQ(ResumeThread(thread), 0u);  // not suspended any more
  CloseHandle(thread);
}

DWORD WINAPI ReportIdAndError(LPVOID parameter) {
  // The two slots are written without a lock. The creator reads them only after waiting for the
  // thread to end.
  auto* seen = static_cast<DWORD*>(parameter);
  seen[0] = GetCurrentThreadId();
  seen[1] = GetLastError();  // a new thread starts with none
  SetLastError(1234);
  // Keeps the thread alive a little longer, so that the creator's wait will usually block instead
  // of finding the thread already finished.
  Sleep(30);
  return 7;
}

TEST(KernelThreads, HandleIsSignalledAtExitWithTheExitCode) {
  // Both start values are wrong answers: a thread id is never 0, and 99 would remain if the thread
  // failed to store its error code.
  DWORD seen[2] = {0, 99};
  DWORD id = 0;
  // Serves two checks. The new thread must read 0 and not inherit 55, and its own 1234 must not
  // replace the 55 read here at the end.
  SetLastError(55);
  HANDLE thread = CreateThread(nullptr, 0, ReportIdAndError, seen, 0, &id);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(WaitForSingleObject(thread, kHangMs), WAIT_OBJECT_0);
  // still signalled: a thread's end is not consumed by a wait
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 7u);
  EXPECT_EQ(seen[0], id);
  EXPECT_EQ(seen[1], 0u);
  EXPECT_EQ(GetLastError(), 55u);  // per thread
  CloseHandle(thread);
}

TEST(KernelThreads, ClosingTheHandleLetsTheThreadFinish) {
  std::atomic<int> ran{0};
  HANDLE thread = CreateThread(nullptr, 0, CountAndReturn, &ran, CREATE_SUSPENDED, nullptr);
  ASSERT_NE(thread, nullptr);
  ResumeThread(thread);
  EXPECT_TRUE(CloseHandle(thread));
  // With the handle closed there is nothing left to wait on, so the counter is the only sign that
  // the thread ran. Waiting for it also keeps ran alive until the increment.
  EXPECT_TRUE(ReachesCount(ran, 1));
}

TEST(KernelThreads, RefusesBadArguments) {
  EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST(KernelTime, SleepAndTickCountAgree) {
  DWORD before = GetTickCount();
  auto start = Clock::now();
  Sleep(40);
  EXPECT_GE(MsSince(start), 40);
  // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x1A gives 42.
  EXPECT_GE(GetTickCount() - before, 39u);  // the tick may round down by one
}

// MsgWaitForMultipleObjectsEx off the host thread: each kind of result.
class MsgWait : public testing::Test {
 protected:
  void SetUp() override {
    // Messages outlive a test in the thread's queue. One left over would turn an expected timeout
    // into a message result.
    DrainQueue();
    for (auto& e : events_) e = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  }
  void TearDown() override {
    for (auto e : events_) CloseHandle(e);
    DrainQueue();
  }
  HANDLE events_[2]{};
};

TEST_F(MsgWait, ReturnsEachResult) {
  // Handles take the results from WAIT_OBJECT_0 up, and a message is reported as one past the last
  // handle, so with two handles it is WAIT_OBJECT_0 + 2.
  struct Case {
    const char* what;
    int setEvent;  // -1: none
    UINT post;     // 0: nothing posted
    DWORD mask;
    DWORD expected;
  } cases[] = {
      {"first handle", 0, 0, QS_ALLINPUT, WAIT_OBJECT_0},
      {"second handle", 1, 0, QS_ALLINPUT, WAIT_OBJECT_0 + 1},
      {"a posted message", -1, WM_USER + 5, QS_ALLINPUT, WAIT_OBJECT_0 + 2},
      {"a key message", -1, WM_KEYDOWN, QS_KEY, WAIT_OBJECT_0 + 2},
      {"a message the mask leaves out", -1, WM_USER + 5, QS_KEY | QS_MOUSE, WAIT_TIMEOUT},
      {"handles before messages", 1, WM_USER + 5, QS_ALLINPUT, WAIT_OBJECT_0 + 1},
      {"nothing", -1, 0, QS_ALLINPUT, WAIT_TIMEOUT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.setEvent >= 0) SetEvent(events_[c.setEvent]);
    if (c.post != 0) {
      // A null window posts to the calling thread's own queue, so the post and the wait have to
      // run on the same thread.
      ASSERT_TRUE(PostMessageW(nullptr, c.post, 0, 0));
    }
    // The 20 ms are spent in full only by the rows that expect WAIT_TIMEOUT.
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(2, events_, 20, c.mask, 0), c.expected);
    // Some rows leave their message queued, because the mask excluded it or a handle won. It has
    // to go before the next row.
    DrainQueue();
    for (auto e : events_) ResetEvent(e);
  }
}

TEST_F(MsgWait, MessagesCountUntilTheyAreTaken) {
  PostMessageW(nullptr, WM_USER, 0, 0);
  MSG message;
  // The peek marks the message as seen without removing it. MWMO_INPUTAVAILABLE is the flag that
  // makes a wait count such input, not just input that is new.
  ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE));
  // seen by a peek but still queued: the wait still reports it
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(2, events_, 0, QS_ALLINPUT, MWMO_INPUTAVAILABLE),
            WAIT_OBJECT_0 + 2);
  DrainQueue();
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(2, events_, 0, QS_ALLINPUT, 0), WAIT_TIMEOUT);
}

TEST_F(MsgWait, FailsForBadHandlesAndFlags) {
  // Created signalled, so a wait that looked at the old state of the closed event would succeed
  // instead of failing.
  HANDLE closed = CreateEventW(nullptr, FALSE, TRUE, nullptr);
  CloseHandle(closed);
  // The bad handle comes second, after a good one that is not signalled: the whole array has to be
  // checked, not just its first entry.
  HANDLE handles[2] = {events_[0], closed};
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(2, handles, 0, QS_ALLINPUT, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(1, nullptr, 0, QS_ALLINPUT, 0), WAIT_FAILED);
  // Both handles are good, so the refusal comes from the flag alone.
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(2, events_, 0, QS_ALLINPUT, MWMO_WAITALL), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST_F(MsgWait, TimesOutNoEarlierThanAsked) {
  auto start = Clock::now();
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(2, events_, 60, QS_ALLINPUT, 0), WAIT_TIMEOUT);
  EXPECT_GE(MsSince(start), 60);
}

TEST_F(MsgWait, WakesWhenAnotherThreadSetsAnEvent) {
  std::thread setter([this] {
    Sleep(30);
    SetEvent(events_[1]);
  });
  auto start = Clock::now();
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(2, events_, kHangMs, QS_ALLINPUT, 0), WAIT_OBJECT_0 + 1);
  // The set comes after about 30 ms. A wait that noticed the event only when its timeout ran out
  // would return the same result, but after 10 seconds; this bound of 5 seconds catches it.
  EXPECT_LT(MsSince(start), kHangMs / 2);
  setter.join();
  // the auto-reset event went to this wait
  EXPECT_EQ(WaitForSingleObject(events_[1], 0), WAIT_TIMEOUT);
}

TEST_F(MsgWait, AnAutoResetSetGoesToOneOfTwoKindsOfWait) {
  // One thread in MsgWaitForMultipleObjectsEx, one in WaitForSingleObject,
  // on the same auto-reset event: one set releases exactly one of them.
  // The timeout only has to outlast the set once both are waiting.
  constexpr DWORD kTimeout = 2000;
  // Zero is WAIT_OBJECT_0 itself, so the slots mean nothing until both threads have been joined.
  DWORD results[2] = {0, 0};
  std::thread messageWaiter(
      [&] { results[0] = MsgWaitForMultipleObjectsEx(1, events_, kTimeout, QS_ALLINPUT, 0); });
  std::thread plainWaiter([&] { results[1] = WaitForSingleObject(events_[0], kTimeout); });
  // The seam has to count both kinds of wait. Setting the event earlier could let one thread take
  // the signal before the other was waiting.
  ASSERT_TRUE(ReachesWaiting(events_[0], 2));
  SetEvent(events_[0]);
  messageWaiter.join();
  plainWaiter.join();
  int released = (results[0] == WAIT_OBJECT_0) + (results[1] == WAIT_OBJECT_0);
  EXPECT_EQ(released, 1);
  // One release and one timeout account for both threads, which rules out a failed wait or a
  // message result.
  EXPECT_EQ((results[0] == WAIT_TIMEOUT) + (results[1] == WAIT_TIMEOUT), 1);
}

}  // namespace
