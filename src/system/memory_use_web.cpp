// WebAssembly: the module's linear memory stands for the resident memory (it grows and never
// shrinks), the heap comes from the allocator's own count.
#include <malloc.h>

#include "memory_use.h"

MemoryUse MeasureMemoryUse() {
  constexpr std::int64_t WasmPageBytes = 65536;
  const struct mallinfo heap = mallinfo();
  return {static_cast<std::int64_t>(__builtin_wasm_memory_size(0)) * WasmPageBytes,
          static_cast<std::int64_t>(heap.uordblks)};
}
