// How late a pass paced by the display may start ("frame delay"). A pass costs far less than a
// refresh, so drawing the moment the display says it is ready would leave the frame waiting
// most of a refresh for its turn, its input growing old. Instead the pass starts just before
// the next refresh's deadline: the display's signal plus one period, less a margin that covers
// the pass's measured cost and a safety that grows whenever a frame misses its refresh. Pure
// arithmetic on times the caller reads from its clock, so it can be checked without waiting,
// and it allocates nothing.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

class FrameDelay {
 public:
  using Time = std::chrono::nanoseconds;  // a reading of a steady clock

  // The display said at `signal` that it is ready for a frame; `period` is its refresh period
  // where known. Returns when to start the pass: `signal` itself without a period. Counts a
  // miss when the signal came half a period or more after the refresh the last pass aimed at.
  Time StartAt(Time signal, std::optional<Time> period);

  // The pass that started at `started` (StartAt's answer) presented at `presented`.
  void Presented(Time started, Time presented);

  // The display gave up on a signal (a hidden window): the next is not held against a target.
  void Lost() { target_.reset(); }

  std::int64_t Frames() const { return frames_; }
  std::int64_t Misses() const { return misses_; }
  Time Margin() const;

 private:
  static constexpr std::size_t CostsKept = 32;
  static constexpr double CostRank = 1.0;
  static constexpr std::size_t GapsKept = 16;

  Time Period(Time signal, Time nominal);

  std::array<Time, CostsKept> costs_{};  // of the latest passes
  std::size_t nextCost_ = 0;
  std::array<Time, GapsKept> gaps_{};  // between the latest signals
  std::size_t nextGap_ = 0;
  std::optional<Time> lastSignal_;
  std::optional<Time> target_;  // the refresh the last pass aimed at
  Time safety_ = SafetyFloor;
  std::int64_t frames_ = 0;
  std::int64_t misses_ = 0;

 public:
  // Beyond the pass's cost: the wake-up and the compositor's reading of the frame, at least.
  static constexpr Time SafetyFloor = std::chrono::microseconds(1500);
  // What a miss adds to the safety, and what a frame on time takes back.
  static constexpr Time SafetyStep = std::chrono::microseconds(500);
  static constexpr Time SafetyEase = std::chrono::microseconds(1);
};
