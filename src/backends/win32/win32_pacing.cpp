// Pacing by the display (--vsync), what backend.h asks: the desktop compositor's pace while it
// composes, else the monitor's refresh rate through the shared clock.
#include <chrono>

#include "backend.h"
#include "win32_api.h"

namespace {

using Clock = std::chrono::steady_clock;

// A wait for the compositor shorter than this did not wait for a refresh: Wine's DwmFlush
// returns at once.
constexpr auto ShortestComposition = std::chrono::milliseconds(1);

// Waits that returned at once in a row before the compositor is no longer asked.
constexpr int InstantWaitsToGiveUp = 3;

int instantWaits = 0;

// Whether the compositor's pass was waited for.
bool WaitedForComposition() {
  if (instantWaits >= InstantWaitsToGiveUp) {
    return false;
  }
  const Clock::time_point start = Clock::now();
  if (!win32::AwaitComposition()) {
    instantWaits = InstantWaitsToGiveUp;
    return false;
  }
  if (Clock::now() - start < ShortestComposition) {
    ++instantWaits;
    return false;
  }
  instantWaits = 0;
  return true;
}

}  // namespace

DisplayPace BeginDisplayWait() {
  return {.followed = WaitedForComposition(), .period = DisplayRefreshPeriod()};
}

std::optional<std::chrono::nanoseconds> DisplayRefreshPeriod() {
  if (const auto rate = win32::RefreshRate()) {
    return std::chrono::nanoseconds(std::chrono::seconds(1)) / *rate;
  }
  return std::nullopt;
}

// The compositor's pass has been waited for in BeginDisplayWait already.
bool AwaitDisplay(std::chrono::steady_clock::time_point /*deadline*/) {
  return true;
}

std::optional<std::chrono::steady_clock::time_point> DisplaySignalTime() {
  return std::nullopt;
}
