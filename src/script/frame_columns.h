// The passes of a timed run laid out for a plot of their times against the run's elapsed
// time: each pass falls in the pixel column of the time it began, and a column keeps the
// fastest and the slowest of its passes, so that no spike is lost however long the run. The
// memory is fixed when it is made; a pass adds none.
#pragma once

#include <cstdint>
#include <vector>

class FrameColumns {
 public:
  static constexpr std::int32_t Count = 720;  // pixel columns across the plot

  FrameColumns();

  void Add(std::int64_t microseconds);

  struct Column {
    std::int32_t index;    // from 0, left to right
    std::int64_t fastest;  // the shortest pass begun in the column, in microseconds
    std::int64_t slowest;  // the longest
  };
  // The columns that hold passes, left to right.
  std::vector<Column> Columns() const;

  // The time a column spans: the smallest whole number of slots that fits the run in Count
  // columns. A pass that began at elapsed time T is in column T / ColumnMicroseconds().
  std::int64_t ColumnMicroseconds() const;

  std::int64_t ElapsedMicroseconds() const { return elapsed_; }
  std::int64_t WorstMicroseconds() const { return worst_; }
  // When the first pass of the worst time began.
  std::int64_t WorstStartMicroseconds() const { return worstStart_; }

 private:
  struct Slot {
    std::int64_t fastest = -1;  // -1: no pass began in the slot
    std::int64_t slowest = -1;
  };

  // Halves the time resolution: each pair of slots becomes one, so the run's time fits twice
  // as long.
  void Widen();

  std::vector<Slot> slots_;  // a few slots per column, so that columns fill most of the plot
  std::int64_t slotMicroseconds_ = 1;
  std::int64_t elapsed_ = 0;
  std::int64_t worst_ = -1;
  std::int64_t worstStart_ = 0;
};
