// A frame-rate cap of the platform's own, as a game's frame limiter: picMain.Refresh waits for
// its frame's slot before it presents. None unless the program sets one.
#pragma once

// From now on every Refresh presents no sooner than 1/framesPerSecond s after the previous
// present's slot, sleeping until then; a pass that comes late presents at once and starts the
// schedule again from itself. 0 takes the cap away.
void LimitFrameRate(int framesPerSecond);

// Sleeps until the pass's slot under the cap; returns at once without one. Events that arrive
// meanwhile wait in the window system's queue for the next DoEvents.
void WaitForFrameSlot();
