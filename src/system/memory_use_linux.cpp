// Linux with glibc: resident pages from /proc, the heap from the allocator's own count.
#include <malloc.h>
#include <unistd.h>

#include <fstream>

#include "memory_use.h"

MemoryUse MeasureMemoryUse() {
  malloc_trim(0);
  std::int64_t size = 0;
  std::int64_t residentPages = 0;
  std::ifstream("/proc/self/statm") >> size >> residentPages;
  const struct mallinfo2 heap = mallinfo2();
  return {residentPages * sysconf(_SC_PAGESIZE),
          static_cast<std::int64_t>(heap.uordblks + heap.hblkhd)};
}
