#include "clock_step.h"

#include <algorithm>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

// The reading after `from` changes.
Clock::time_point NextReading(Clock::time_point from) {
  Clock::time_point now = Clock::now();
  while (now == from) {
    now = Clock::now();
  }
  return now;
}

}  // namespace

std::int64_t CoarseClockStepMicroseconds() {
  // The smallest of several steps, each timed from one change to the next, so that a thread
  // put off the core between two readings does not count as a coarse clock.
  constexpr int Steps = 8;
  auto smallest = Clock::duration::max();
  Clock::time_point reading = NextReading(Clock::now());
  for (int step = 0; step < Steps; ++step) {
    const Clock::time_point next = NextReading(reading);
    smallest = std::min(smallest, next - reading);
    reading = next;
  }
  const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(smallest).count();
  // Rounded to the microsecond: a browser's jittered clock steps by its resolution give or
  // take a few nanoseconds of floating point.
  const std::int64_t microseconds = (nanoseconds + 500) / 1'000;
  return microseconds > 1 ? microseconds : 0;
}
