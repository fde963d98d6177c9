// How much memory the process holds, as each operating system tells it. One source file per
// system; the build picks the one for its target.
#pragma once

#include <cstdint>

struct MemoryUse {
  std::int64_t resident = 0;  // bytes of the process in memory
  std::int64_t heap = 0;      // bytes the allocator has handed out and not had back
};

// Freed pages go back to the system first where the allocator allows it: it keeps some of
// them for reuse, as many or as few as the last sizes left, and those say nothing about
// growth.
MemoryUse MeasureMemoryUse();
