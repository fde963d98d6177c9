// A frame-rate cap of the platform's own, as a game's frame limiter, and pacing by the
// display. Neither unless the program sets one.
//
// A paced pass waits first, then reads the events, then draws and presents at once:
// picMain.Refresh presents without waiting, and the first DoEvents after it waits for the
// next frame's slot before it delivers the events. So an event that comes during the wait
// reaches the frame drawn right after it, which goes on screen at the next refresh, not the
// one after. The passes see the same events as they would unpaced, only sooner.
#pragma once

#include <chrono>
#include <cstdint>

// From now on each pass starts no sooner than 1/framesPerSecond s after the previous pass's
// slot, sleeping until then; a pass that comes late starts at once and starts the schedule
// again from itself. A cap at the display's own rate (within a hundredth of its period) is
// kept by the display instead, as PaceByDisplay keeps it: one pass a refresh, started late.
// 0 takes the cap away.
void LimitFrameRate(int framesPerSecond);

// From now on (when `on`) each pass also waits for the display to be ready for a new frame,
// after the cap's slot, so the slower of the two sets the pace. The wait delivers the events
// that arrive meanwhile, as DoEvents would. Where the display itself says when it is ready
// (not only its rate), the pass then sleeps on until just before the next refresh's deadline
// (frame_delay.h), so that it reads the freshest input the display allows.
void PaceByDisplay(bool on);

// How the passes that followed the display itself kept to its refreshes: those that aimed at
// one, those that missed it, and the margin before the deadline they start at now.
struct DisplayPacingCounts {
  std::int64_t frames = 0;
  std::int64_t misses = 0;
  std::chrono::nanoseconds margin{};
};
DisplayPacingCounts DisplayPacing();

// Whether each pass waits for the display before it draws (PaceByDisplay, or a cap at the
// display's own rate), so that its frame is presented at the moment the display allows.
bool PassesFollowDisplay();

// Called by picMain.Refresh once its frame is presented: the next pass has a slot to wait for.
void FramePresented();

// Called by DoEvents before it delivers events: waits for the next pass's slot under the cap
// and for the display, once after each present; returns at once otherwise, and without
// either. Events that come during the cap's sleep wait in the window system's queue for the
// delivery that follows.
void WaitForFrameSlot();
