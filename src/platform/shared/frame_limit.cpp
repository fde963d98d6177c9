#include "frame_limit.h"

#include <chrono>
#include <optional>

#include "frame_pacer.h"
#include "precise_sleep.h"

namespace {

using Clock = std::chrono::steady_clock;

std::optional<FramePacer> pacer;

}  // namespace

void LimitFrameRate(int framesPerSecond) {
  if (framesPerSecond > 0) {
    pacer.emplace(FrameInterval(framesPerSecond));
  } else {
    pacer.reset();
  }
}

void WaitForFrameSlot() {
  if (!pacer) {
    return;
  }
  const auto now = std::chrono::duration_cast<FramePacer::Time>(Clock::now().time_since_epoch());
  const auto slot = std::chrono::duration_cast<Clock::duration>(pacer->PresentAt(now));
  SleepUntil(Clock::time_point(slot));
}
