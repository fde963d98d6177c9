#include "frame_delay.h"

#include <algorithm>

namespace {

// The value at `share` of the way from the least to the greatest of `values`, zeros (not yet
// measured) left out; zero where all are.
template <std::size_t Count>
FrameDelay::Time Rank(std::array<FrameDelay::Time, Count> values, double share) {
  const auto measured = std::remove(values.begin(), values.end(), FrameDelay::Time::zero());
  const auto count = measured - values.begin();
  if (count == 0) {
    return FrameDelay::Time::zero();
  }
  const auto at =
      values.begin() + static_cast<std::ptrdiff_t>(share * static_cast<double>(count - 1));
  std::nth_element(values.begin(), at, measured);
  return *at;
}

}  // namespace

// A pass's cost by the latest passes: the dearest of them, so that a frame seldom misses its
// refresh; on a busy machine that leaves little delay, on a quiet one most of a refresh.
FrameDelay::Time FrameDelay::Margin() const {
  return Rank(costs_, CostRank) + safety_;
}

// The period the display keeps: the median gap between its latest signals (a missed refresh
// lengthens a gap, a late signal shortens the next), never more than it reports nor under
// half of that.
FrameDelay::Time FrameDelay::Period(Time signal, Time nominal) {
  if (lastSignal_) {
    gaps_[nextGap_] = signal - *lastSignal_;
    nextGap_ = (nextGap_ + 1) % GapsKept;
  }
  lastSignal_ = signal;
  const Time median = Rank(gaps_, 0.5);
  return median == Time::zero() ? nominal : std::clamp(median, nominal / 2, nominal);
}

FrameDelay::Time FrameDelay::StartAt(Time signal, std::optional<Time> period) {
  if (!period) {
    target_.reset();
    return signal;
  }
  const Time kept = Period(signal, *period);
  if (target_) {
    ++frames_;
    if (signal >= *target_ + kept / 2) {
      ++misses_;
      safety_ = std::min(safety_ + SafetyStep, kept / 2);
    } else {
      safety_ = std::max(safety_ - SafetyEase, SafetyFloor);
    }
  }
  target_ = signal + kept;
  return std::max(signal, *target_ - Margin());
}

void FrameDelay::Presented(Time started, Time presented) {
  costs_[nextCost_] = presented - started;
  nextCost_ = (nextCost_ + 1) % CostsKept;
}
