// When to show each frame under a frame-rate cap: one slot every interval, counted from a
// fixed start so that wake-up errors do not add up. Pure arithmetic on times the caller
// reads from its clock, so it can be checked without waiting.
#pragma once

#include <chrono>
#include <optional>

class FramePacer {
 public:
  using Time = std::chrono::nanoseconds;  // a reading of a steady clock

  explicit FramePacer(Time interval) : interval_(interval) {}

  // For a frame ready at `now`, the time to show it: the schedule's next slot, or `now` itself
  // for the first frame and for a frame that missed its slot, which starts the schedule again
  // from `now` instead of hurrying the frames after it to catch up.
  Time PresentAt(Time now);

  Time Interval() const { return interval_; }

 private:
  Time interval_;
  std::optional<Time> nextSlot_;
};

// The interval between frames for a cap of `framesPerSecond` (at least 1).
FramePacer::Time FrameInterval(int framesPerSecond);
