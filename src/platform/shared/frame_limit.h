// A frame-rate cap of the platform's own, as a game's frame limiter, and pacing by the
// display: picMain.Refresh waits for its frame's slot before it presents. Neither unless the
// program sets one.
#pragma once

// From now on every Refresh presents no sooner than 1/framesPerSecond s after the previous
// present's slot, sleeping until then; a pass that comes late presents at once and starts the
// schedule again from itself. 0 takes the cap away.
void LimitFrameRate(int framesPerSecond);

// From now on (when `on`) every Refresh also waits for the display to be ready for a new
// frame, after the cap's slot, so the slower of the two sets the pace. The wait delivers the
// events that arrive meanwhile, as DoEvents would.
void PaceByDisplay(bool on);

// Waits for the pass's slot under the cap and for the display; returns at once without
// either. Events that arrive during the cap's sleep wait in the window system's queue for the
// next DoEvents.
void WaitForFrameSlot();
