#include "frame_limit.h"

#include <chrono>
#include <optional>
#include <utility>

#include "backend.h"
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

std::optional<FramePacer> cap;
bool pacedByDisplay = false;
std::optional<FramePacer> refreshClock;  // the display's pace by its period, where only that
bool slotOwed = false;                   // a frame went out since the last wait

void SleepUntilSlot(FramePacer& pacer) {
  const auto now = std::chrono::duration_cast<FramePacer::Time>(Clock::now().time_since_epoch());
  const auto slot = std::chrono::duration_cast<Clock::duration>(pacer.PresentAt(now));
  SleepUntil(Clock::time_point(slot));
}

// Until the display is ready, delivering events as they come: the pass drawn next sees them.
void FollowDisplay(std::optional<std::chrono::nanoseconds> period) {
  const std::chrono::nanoseconds longest =
      period ? *period * LongestWaitInRefreshes : LongestUnknownWait;
  const Clock::time_point deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(longest);
  while (!AwaitDisplay(deadline) && Clock::now() < deadline) {
    DoEvents();
  }
}

void WaitForDisplay() {
  const DisplayPace pace = BeginDisplayWait();
  if (pace.followed) {
    refreshClock.reset();
    FollowDisplay(pace.period);
    return;
  }
  const FramePacer::Time interval = pace.period ? *pace.period : FrameInterval(AssumedRefreshRate);
  if (!refreshClock || refreshClock->Interval() != interval) {
    refreshClock.emplace(interval);
  }
  SleepUntilSlot(*refreshClock);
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

void FramePresented() {
  slotOwed = true;
}

void WaitForFrameSlot() {
  // Cleared first: the events delivered during the wait run handlers, which may pump again.
  if (!std::exchange(slotOwed, false)) {
    return;
  }
  if (cap) {
    SleepUntilSlot(*cap);
  }
  if (pacedByDisplay) {
    WaitForDisplay();
  }
}
