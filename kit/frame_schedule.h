// The frame timer's schedule as a function of the clock: given the time the
// next frame is due, the period and the time now, what a wait does. Kept
// apart from the clock so that every case of it can be checked exactly.
#ifndef TIPSOGRAPH_KIT_FRAME_SCHEDULE_H
#define TIPSOGRAPH_KIT_FRAME_SCHEDULE_H

#include <cstdint>

namespace kit {

struct FrameStep {
  bool late;           // the frame time had passed: return at once
  int64_t sleepUntil;  // when late, now (no sleep)
  int64_t nextDue;     // the frame after this one
};

// A wait whose frame time has already passed is late and the schedule
// starts again from now: a long frame is followed by one whole period, not
// by a burst of frames catching up. A wait on time sleeps to the frame time
// and the next one is a period after it, so the rate does not drift.
constexpr FrameStep NextFrame(int64_t due, int64_t period, int64_t now) {
  if (now > due) return FrameStep{true, now, now + period};
  return FrameStep{false, due, due + period};
}

}  // namespace kit

#endif
