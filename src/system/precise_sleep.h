// Waiting for a moment on the steady clock, to within a few microseconds where the machine
// allows. One source file per system; the build picks the one for its target.
#pragma once

#include <chrono>

// Returns at `deadline` or just after: the system's sleep takes the bulk of the wait and a
// short spin the last fraction of a millisecond, where a sleep's wake-up comes late. Returns
// at once when `deadline` has passed.
void SleepUntil(std::chrono::steady_clock::time_point deadline);
