#include "frame_columns.h"

#include <algorithm>

namespace {

// Slots per column at most: a run spans more than half the slots, so a column of whole
// slots leaves at most a fifth of the plot empty once the run is longer than a few slots.
constexpr std::int32_t SlotsPerColumn = 8;
constexpr std::int64_t SlotCount = std::int64_t{FrameColumns::Count} * SlotsPerColumn;

}  // namespace

FrameColumns::FrameColumns() : slots_(static_cast<std::size_t>(SlotCount)) {}

void FrameColumns::Add(std::int64_t microseconds) {
  const std::int64_t time = std::max<std::int64_t>(microseconds, 0);
  while (elapsed_ >= SlotCount * slotMicroseconds_) {
    Widen();
  }
  Slot& slot = slots_[static_cast<std::size_t>(elapsed_ / slotMicroseconds_)];
  slot.fastest = slot.fastest < 0 ? time : std::min(slot.fastest, time);
  slot.slowest = std::max(slot.slowest, time);
  if (time > worst_) {
    worst_ = time;
    worstStart_ = elapsed_;
  }
  elapsed_ += time;
}

void FrameColumns::Widen() {
  for (std::size_t to = 0; to < slots_.size() / 2; ++to) {
    const Slot& left = slots_[2 * to];
    const Slot& right = slots_[2 * to + 1];
    Slot joined{.fastest = left.fastest, .slowest = std::max(left.slowest, right.slowest)};
    if (right.fastest >= 0) {
      joined.fastest = left.fastest < 0 ? right.fastest : std::min(left.fastest, right.fastest);
    }
    slots_[to] = joined;
  }
  std::fill(slots_.begin() + static_cast<std::ptrdiff_t>(slots_.size() / 2), slots_.end(), Slot{});
  slotMicroseconds_ *= 2;
}

std::int64_t FrameColumns::ColumnMicroseconds() const {
  const std::int64_t perColumn = Count * slotMicroseconds_;
  const std::int64_t slots = std::max<std::int64_t>(1, (elapsed_ + perColumn - 1) / perColumn);
  return slots * slotMicroseconds_;
}

std::vector<FrameColumns::Column> FrameColumns::Columns() const {
  const std::int64_t slotsPerColumn = ColumnMicroseconds() / slotMicroseconds_;
  std::vector<Column> columns;
  for (std::size_t at = 0; at < slots_.size(); ++at) {
    const Slot& slot = slots_[at];
    if (slot.fastest < 0) {
      continue;
    }
    const auto index = static_cast<std::int32_t>(static_cast<std::int64_t>(at) / slotsPerColumn);
    if (columns.empty() || columns.back().index != index) {
      columns.push_back({.index = index, .fastest = slot.fastest, .slowest = slot.slowest});
    } else {
      columns.back().fastest = std::min(columns.back().fastest, slot.fastest);
      columns.back().slowest = std::max(columns.back().slowest, slot.slowest);
    }
  }
  return columns;
}
