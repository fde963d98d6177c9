// Waiting for a moment on the steady clock, to within a few microseconds where the machine
// allows. One source file per system; the build picks the one for its target.
#pragma once

#include <chrono>

// How close to the deadline a sleep must end.
enum class Wake {
  Exactly,  // the system's sleep, then a short spin to the deadline itself
  Roughly,  // the system's sleep alone, which may end a little late but costs no spin
};

// Returns at `deadline` or just after: the system's sleep takes the bulk of the wait and, for
// Wake::Exactly, a short spin the last fraction of a millisecond, where a sleep's wake-up
// comes late. Returns at once when `deadline` has passed.
void SleepUntil(std::chrono::steady_clock::time_point deadline, Wake wake = Wake::Exactly);
