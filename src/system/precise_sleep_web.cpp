// WebAssembly: a page's main thread cannot block, and the browser paces its frames itself;
// what wait there is spins.
#include "precise_sleep.h"

void SleepUntil(std::chrono::steady_clock::time_point deadline) {
  while (std::chrono::steady_clock::now() < deadline) {
  }
}
