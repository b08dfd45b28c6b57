// The frame timer: a schedule on the monotonic clock.
#include "frame/gapikit.h"

#include <chrono>

#include "frame_schedule.h"
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
}

}  // namespace

CGapiTimer::CGapiTimer() = default;
CGapiTimer::~CGapiTimer() = default;

HRESULT CGapiTimer::StartTimer(DWORD framesPerSecond) {
  if (framesPerSecond == 0 || framesPerSecond > 1000) return GDERR_INVALIDPARAMS;
  const int64_t period = 1'000'000'000 / int64_t(framesPerSecond);
  nextNs_.store(NowNs() + period);
  periodNs_.store(period);
  return S_OK;
}

HRESULT CGapiTimer::WaitForNextFrame() {
  const int64_t period = periodNs_.load();
  if (period == 0) return GDERR_NOTOPEN;
  const kit::FrameStep step = kit::NextFrame(nextNs_.load(), period, NowNs());
  nextNs_.store(step.nextDue);
  if (step.late) return GDINFO_FRAMELATE;
  std::this_thread::sleep_until(Clock::time_point(std::chrono::nanoseconds(step.sleepUntil)));
  return S_OK;
}
