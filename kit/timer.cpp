// The frame timer: a schedule on the monotonic clock.
#include "frame/gapikit.h"
#include "kit/kit_access.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <thread>

#include "kit/frame_schedule.h"

namespace {

using Clock = std::chrono::steady_clock;

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
}

}  // namespace

CGapiTimer::CGapiTimer() {
  new (state_) kit::TimerState();
}

CGapiTimer::~CGapiTimer() {
  KitAccess::Of(*this).~TimerState();
}

// The fastest schedule the timer keeps: one frame a millisecond. A faster
// rate is held to it, so that whatever nonzero rate a program asks for its
// waits still sleep and its render loop never spins.
constexpr DWORD kMaxFramesPerSecond = 1000;

HRESULT CGapiTimer::StartTimer(DWORD framesPerSecond) {
  if (framesPerSecond == 0) return GDERR_INVALIDPARAMS;
  const int64_t period = 1'000'000'000 / int64_t(std::min(framesPerSecond, kMaxFramesPerSecond));
  kit::TimerState& st = KitAccess::Of(*this);
  st.nextNs.store(NowNs() + period);
  st.periodNs.store(period);
  return S_OK;
}

HRESULT CGapiTimer::WaitForNextFrame() {
  kit::TimerState& st = KitAccess::Of(*this);
  const int64_t period = st.periodNs.load();
  if (period == 0) return GDERR_NOTOPEN;
  const kit::FrameStep step = kit::NextFrame(st.nextNs.load(), period, NowNs());
  st.nextNs.store(step.nextDue);
  if (step.late) return GDINFO_FRAMELATE;
  std::this_thread::sleep_until(Clock::time_point(std::chrono::nanoseconds(step.sleepUntil)));
  return S_OK;
}
