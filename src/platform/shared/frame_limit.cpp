#include "frame_limit.h"

#include <chrono>
#include <optional>
#include <utility>

#include "backend.h"
#include "frame_delay.h"
#include "frame_pacer.h"
#include "platform.h"
#include "precise_sleep.h"

namespace {

using Clock = std::chrono::steady_clock;

// The wait for a display that never answers (a hidden or covered window gets no word that it
// was shown): this many of its refreshes, or LongestUnknownWait where its rate is not known.
// Long enough that a busy compositor's late word is still waited for: a pass that gives up
// presents a frame while the last is still held.
constexpr int LongestWaitInRefreshes = 4;
constexpr auto LongestUnknownWait = std::chrono::milliseconds(100);

// Where the display's own pace cannot be followed and its rate cannot be read.
constexpr int AssumedRefreshRate = 60;

// A cap within this part of the display's refresh period of it is taken for the display's own
// rate: rates come in whole hertz (59.94 as 60).
constexpr int CapNearRefreshParts = 100;

std::optional<FramePacer> cap;
bool pacedByDisplay = false;
std::optional<FramePacer> refreshClock;     // the display's pace by its period, where only that
bool slotOwed = false;                      // a frame went out since the last wait
FrameDelay lateness;                        // of passes that follow the display itself
std::optional<FramePacer::Time> lateStart;  // of the pass under way, when it started late

FramePacer::Time Now() {
  return std::chrono::duration_cast<FramePacer::Time>(Clock::now().time_since_epoch());
}

void SleepUntilSlot(FramePacer& pacer) {
  const auto slot = std::chrono::duration_cast<Clock::duration>(pacer.PresentAt(Now()));
  SleepUntil(Clock::time_point(slot));
}

// Until the display is ready (true) or has not answered for long (false), delivering events
// as they come: the pass drawn next sees them.
bool FollowDisplay(std::optional<std::chrono::nanoseconds> period) {
  const std::chrono::nanoseconds longest =
      period ? *period * LongestWaitInRefreshes : LongestUnknownWait;
  const Clock::time_point deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(longest);
  while (!AwaitDisplay(deadline)) {
    if (Clock::now() >= deadline) {
      return false;
    }
    DoEvents();
  }
  return true;
}

// The signal's time: the display's own stamp where it gives one that is no later than now and
// less than a refresh old (a late wake-up would otherwise push the deadline late), else now.
FramePacer::Time SignalTime(std::optional<std::chrono::nanoseconds> period) {
  const FramePacer::Time now = Now();
  const auto stamp = DisplaySignalTime();
  if (!stamp || !period) {
    return now;
  }
  const auto signal = std::chrono::duration_cast<FramePacer::Time>(stamp->time_since_epoch());
  return signal <= now && now - signal < *period ? signal : now;
}

// From the display's signal until just before the next refresh's deadline, so that the input
// the pass reads is as fresh as the display allows.
void SleepUntilLateStart(std::optional<std::chrono::nanoseconds> period) {
  const FramePacer::Time start = lateness.StartAt(SignalTime(period), period);
  // No spin: the margin covers a late wake-up, since the pass's cost is counted from `start`.
  SleepUntil(Clock::time_point(std::chrono::duration_cast<Clock::duration>(start)), Wake::Roughly);
  lateStart = start;
}

void WaitForDisplay() {
  const DisplayPace pace = BeginDisplayWait();
  if (pace.followed) {
    refreshClock.reset();
    if (FollowDisplay(pace.period)) {
      SleepUntilLateStart(pace.period);
    } else {
      lateness.Lost();
    }
    return;
  }
  const FramePacer::Time interval = pace.period ? *pace.period : FrameInterval(AssumedRefreshRate);
  if (!refreshClock || refreshClock->Interval() != interval) {
    refreshClock.emplace(interval);
  }
  SleepUntilSlot(*refreshClock);
}

// Whether the cap asks for the display's own rate. Such a cap is kept by following the display
// itself: as many passes a second, but each started just before the refresh that shows it,
// where a clock of its own would drift through the refreshes and hand its frames over anywhere
// in one, most of a refresh early.
bool CapAtDisplayRate() {
  if (!cap) {
    return false;
  }
  const auto period = DisplayRefreshPeriod();
  if (!period) {
    return false;
  }
  return std::chrono::abs(*period - cap->Interval()) * CapNearRefreshParts <= *period;
}

}  // namespace

void LimitFrameRate(int framesPerSecond) {
  if (framesPerSecond > 0) {
    cap.emplace(FrameInterval(framesPerSecond));
  } else {
    cap.reset();
  }
}

void PaceByDisplay(bool on) {
  pacedByDisplay = on;
  refreshClock.reset();
}

bool PassesFollowDisplay() {
  return pacedByDisplay || CapAtDisplayRate();
}

void FramePresented() {
  slotOwed = true;
  if (lateStart) {
    lateness.Presented(*lateStart, Now());
    lateStart.reset();
  }
}

DisplayPacingCounts DisplayPacing() {
  return {.frames = lateness.Frames(), .misses = lateness.Misses(), .margin = lateness.Margin()};
}

void WaitForFrameSlot() {
  // Cleared first: the events delivered during the wait run handlers, which may pump again.
  if (!std::exchange(slotOwed, false)) {
    return;
  }
  if (pacedByDisplay) {
    if (cap) {
      SleepUntilSlot(*cap);
    }
    WaitForDisplay();
  } else if (CapAtDisplayRate()) {
    WaitForDisplay();
  } else if (cap) {
    SleepUntilSlot(*cap);
  }
}
