// The headless backend: a window without a display, driven by its caller. Tests, the replay
// tool and the benchmarks run the real game on it.
//
// The caller sets the client size, queues events (delivered by the next event pump, as a real
// window would), drives the tick counter and reads the drawing area's pixels through
// raster::ReadView(picMain.hDC()). Keys and sizes go through the shared window code, as on
// every backend: a queued Resize to the size the window already has runs no handler.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace headless {

// Thrown by End: the program has ended. It unwinds to the caller without running any
// further program code; the caller decides what ending means for it.
struct Ended {};

// Thrown by the fatal report of a failed start-up (a picture that cannot be loaded).
class Fatal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Back to a window that was never shown: client size 1280 x 1024, no queued events, the tick
// counter at 0 and standing still, pictures read from the executable's folder, counters 0,
// no session recorded or demo played.
void Reset();

// The client area's size. Before Show it is the size the window opens with; afterwards it
// changes at once, without an event (QueueResize delivers one).
void SetClientSize(std::int32_t width, std::int32_t height);

void QueueKeyDown(std::int16_t keyCode, std::int16_t shift = 0);
void QueueKeyUp(std::int16_t keyCode, std::int16_t shift = 0);
void QueueMouseMove(float x, float y);
// When delivered, the client area takes the new size and the Resize handler runs.
void QueueResize(std::int32_t width, std::int32_t height);
void QueueClose();

// Every reading of the tick counter returns its current value, then advances it by the step
// (0 at first: the clock stands still).
void SetTickCount(std::uint32_t now);
void SetTickStep(std::uint32_t step);

// The folder that App.Path reports.
void SetAppPath(const std::string& folder);

// Pictures are read from this folder instead of the one in the path asked for; the file
// name is kept. Empty turns it off.
void RedirectPictures(const std::string& folder);

// Calls `observer` each time a pass waits for the display (--vsync), as the wait begins, so
// a test can queue events that come during it; nullptr calls nothing.
void OnDisplayWait(void (*observer)());

// The display's refresh rate the passes may follow; 0 (at first) for none known.
void SetRefreshRate(int hertz);

// How often the window was presented, and how often events were pumped.
std::int64_t RefreshCount();
std::int64_t DoEventsCount();

}  // namespace headless
