// WebAssembly: a page's main thread cannot block, and the browser paces its frames itself;
// what wait there is spins, however roughly it was asked for.
#include "precise_sleep.h"

void SleepUntil(std::chrono::steady_clock::time_point deadline, Wake /*wake*/) {
  while (std::chrono::steady_clock::now() < deadline) {
  }
}
