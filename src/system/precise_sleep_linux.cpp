// Linux: an absolute sleep on CLOCK_MONOTONIC, the steady clock's own, which wakes within
// the timer slack (50 us by default) plus the scheduler's delay.
#include <time.h>

#include <cerrno>

#include "precise_sleep.h"

namespace {

using Clock = std::chrono::steady_clock;

// How long before the deadline the sleep ends and the spin begins.
constexpr std::chrono::microseconds SpinMargin{250};

timespec TimespecOf(Clock::time_point moment) {
  const auto sinceEpoch = moment.time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch);
  return {.tv_sec = static_cast<time_t>(seconds.count()),
          .tv_nsec = static_cast<long>((sinceEpoch - seconds).count())};
}

}  // namespace

void SleepUntil(Clock::time_point deadline, Wake wake) {
  const bool spin = wake == Wake::Exactly;
  const timespec until = TimespecOf(spin ? deadline - SpinMargin : deadline);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
  while (spin && Clock::now() < deadline) {
  }
}
