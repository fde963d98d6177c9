#include "frame_times.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::int64_t Slots = 1'000'000;  // one a microsecond, up to a second

}  // namespace

FrameTimes::FrameTimes() : passesByTime_(Slots, 0) {}

void FrameTimes::Add(std::int64_t microseconds) {
  const std::int64_t time = std::max<std::int64_t>(microseconds, 0);
  ++passesByTime_[static_cast<std::size_t>(std::min(time, Slots - 1))];
  ++count_;
  total_ += time;
  worst_ = std::max(worst_, time);
}

std::int64_t FrameTimes::QuantileMicroseconds(double fraction) const {
  if (count_ == 0) {
    return 0;
  }
  const auto wanted = std::max<std::int64_t>(
      1, static_cast<std::int64_t>(std::ceil(fraction * static_cast<double>(count_))));
  std::int64_t seen = 0;
  for (std::int64_t time = 0; time < Slots - 1; ++time) {
    seen += passesByTime_[static_cast<std::size_t>(time)];
    if (seen >= wanted) {
      return time;
    }
  }
  return worst_;
}
