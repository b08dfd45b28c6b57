// The frame timer: a schedule on the monotonic clock.
#include "frame/gapikit.h"

#include <chrono>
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
  const int64_t next = nextNs_.load();
  const int64_t now = NowNs();
  if (now > next) {
    // Late: no catching up, the schedule starts again from now.
    nextNs_.store(now + period);
    return GDINFO_FRAMELATE;
  }
  std::this_thread::sleep_until(Clock::time_point(std::chrono::nanoseconds(next)));
  nextNs_.store(next + period);
  return S_OK;
}
