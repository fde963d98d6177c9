// Windows: the working set from the process's memory counters, the heap by walking the C
// runtime's heap and adding up the blocks in use.
#include <malloc.h>
#include <windows.h>
// psapi.h needs windows.h first.
#include <psapi.h>

#include "memory_use.h"

namespace {

std::int64_t HeapInUse() {
  _heapmin();
  std::int64_t inUse = 0;
  _HEAPINFO entry{};
  while (_heapwalk(&entry) == _HEAPOK) {
    if (entry._useflag == _USEDENTRY) {
      inUse += static_cast<std::int64_t>(entry._size);
    }
  }
  return inUse;
}

std::int64_t WorkingSet() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof(counters);
  if (K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters)) == 0) {
    return 0;
  }
  return static_cast<std::int64_t>(counters.WorkingSetSize);
}

}  // namespace

MemoryUse MeasureMemoryUse() {
  const std::int64_t heap = HeapInUse();
  return {WorkingSet(), heap};
}
