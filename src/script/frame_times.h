// How long the passes of a timed run took: a count of passes by their time to the
// microsecond, so that a run of any length keeps a fixed size and adds no memory as it goes.
#pragma once

#include <cstdint>
#include <vector>

class FrameTimes {
 public:
  FrameTimes();

  void Add(std::int64_t microseconds);

  std::int64_t Count() const { return count_; }
  std::int64_t TotalMicroseconds() const { return total_; }
  std::int64_t WorstMicroseconds() const { return worst_; }
  // The time that `fraction` (0.5 the median, 0.99 the 99th percentile) of the passes took or
  // undercut: the smallest time with at least that share of the passes at or below it. 0 for
  // no passes; times of a second or more count as their own worst.
  std::int64_t QuantileMicroseconds(double fraction) const;

 private:
  std::vector<std::int64_t> passesByTime_;  // passes per microsecond of time, up to a second
  std::int64_t count_ = 0;
  std::int64_t total_ = 0;
  std::int64_t worst_ = 0;
};
