// How finely the steady clock moves. Browsers coarsen their clock against timing attacks
// (whole milliseconds in Firefox, a tenth in Chromium, unless the page is cross-origin
// isolated), and times read from it are multiples of that step.
#pragma once

#include <cstdint>

// The smallest step seen between the steady clock's readings, in whole microseconds, when
// that step is more than a microsecond; 0 for a clock finer than that. It watches the clock
// for a few of its steps, a few milliseconds where they are whole milliseconds.
std::int64_t CoarseClockStepMicroseconds();
