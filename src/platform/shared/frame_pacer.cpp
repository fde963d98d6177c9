#include "frame_pacer.h"

FramePacer::Time FramePacer::PresentAt(Time now) {
  const Time slot = nextSlot_ && *nextSlot_ >= now ? *nextSlot_ : now;
  nextSlot_ = slot + interval_;
  return slot;
}

FramePacer::Time FrameInterval(int framesPerSecond) {
  return std::chrono::duration_cast<FramePacer::Time>(std::chrono::seconds(1)) / framesPerSecond;
}
