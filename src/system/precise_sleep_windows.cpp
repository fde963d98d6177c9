// Windows: a waitable timer of high resolution (Windows 10 1803 and later) wakes within about
// half a millisecond (under Wine 8, 0.8 ms late on average); the sleep ends 1 ms early. Where
// the system refuses that kind, a plain timer serves, with the system's timer period brought
// down to 1 ms for the life of the process, and the sleep ends 2 ms early.
#include <windows.h>

#include <memory>
#include <type_traits>

#include "precise_sleep.h"

namespace {

using Clock = std::chrono::steady_clock;

// Not yet in every SDK's headers.
constexpr DWORD HighResolutionTimer = 0x00000002;  // CREATE_WAITABLE_TIMER_HIGH_RESOLUTION

struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleCloser>;

// The timer period asked for, given back when the process ends.
struct OneMillisecondPeriod {
  OneMillisecondPeriod() { timeBeginPeriod(1); }
  OneMillisecondPeriod(const OneMillisecondPeriod&) = delete;
  OneMillisecondPeriod& operator=(const OneMillisecondPeriod&) = delete;
  ~OneMillisecondPeriod() { timeEndPeriod(1); }
};

struct Timer {
  Handle handle;
  std::unique_ptr<OneMillisecondPeriod> period;  // only with a plain timer
  std::chrono::microseconds spinMargin{};        // how long before the deadline it wakes
};

Timer MakeTimer() {
  Timer timer;
  timer.handle.reset(
      CreateWaitableTimerExW(nullptr, nullptr, HighResolutionTimer, TIMER_ALL_ACCESS));
  if (timer.handle) {
    timer.spinMargin = std::chrono::microseconds(1000);
    return timer;
  }
  timer.handle.reset(CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS));
  timer.period = std::make_unique<OneMillisecondPeriod>();
  timer.spinMargin = std::chrono::microseconds(2000);
  return timer;
}

// Sleeps for `wait`; a timer that cannot be set leaves the wait to the spin.
void Sleep(const Timer& timer, Clock::duration wait) {
  // Relative due times are negative, in units of 100 ns.
  LARGE_INTEGER due{};
  due.QuadPart =
      -std::chrono::duration_cast<std::chrono::duration<LONGLONG, std::ratio<1, 10'000'000>>>(wait)
           .count();
  if (timer.handle && SetWaitableTimer(timer.handle.get(), &due, 0, nullptr, nullptr, FALSE)) {
    WaitForSingleObject(timer.handle.get(), INFINITE);
  }
}

}  // namespace

void SleepUntil(Clock::time_point deadline, Wake wake) {
  static const Timer timer = MakeTimer();
  const bool spin = wake == Wake::Exactly;
  const Clock::duration wait =
      deadline - (spin ? timer.spinMargin : Clock::duration::zero()) - Clock::now();
  if (wait > Clock::duration::zero()) {
    Sleep(timer, wait);
  }
  while (spin && Clock::now() < deadline) {
  }
}
