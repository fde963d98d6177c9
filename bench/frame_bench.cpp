// Whole passes of the main loop on the headless backend, the ball kept moving up and down,
// against memcpy of one view's bytes. The counters say how many blocks a pass allocated and
// how many of its backdrop copies change tracking restored in part, and the bytes of the
// game's surfaces (the measure of its peak memory).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "bench_anchor.h"
#include "frmMain.h"
#include "headless.h"
#include "raster.h"
#include "subMain.h"
#include "subPlayers.h"

namespace {

// Counted only around the passes themselves; the event queue is the driver's, not the game's.
std::atomic<bool> counting{false};
std::atomic<std::int64_t> allocations{0};

}  // namespace

void* operator new(std::size_t size) {
  if (counting.load(std::memory_order_relaxed)) {
    allocations.fetch_add(1, std::memory_order_relaxed);
  }
  if (void* block = std::malloc(size == 0 ? 1 : size)) {
    return block;
  }
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept {
  std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
  std::free(block);
}

namespace {

constexpr std::int16_t KeyE = 69;  // up
constexpr std::int16_t KeyD = 68;  // down
constexpr std::int64_t PassesPerTurn = 40;

void StartGame(std::int32_t width, std::int32_t height) {
  Players = {};
  Quitting = False;
  FPS = 0;
  headless::Reset();
  headless::SetClientSize(width, height);
  headless::SetTickStep(1);
  StartUp();
}

// Bytes of every store the game draws with: the surfaces it made and the drawing area's.
double SurfaceBytes() {
  double bytes = 0;
  for (const std::int32_t hdc :
       {MapDC, FrameDC, ScreenDC, SpriteDC, PlayerMaskDC, PlayerDC, TileDC}) {
    const raster::ReadOnlyView view = raster::ReadView(hdc);
    bytes +=
        static_cast<double>(view.height) * static_cast<double>(view.pitch) * sizeof(std::uint32_t);
  }
  for (const std::int32_t hdc : BallMapDCs) {
    const raster::ReadOnlyView view = raster::ReadView(hdc);
    bytes +=
        static_cast<double>(view.height) * static_cast<double>(view.pitch) * sizeof(std::uint32_t);
  }
  return bytes;
}

void Passes(benchmark::State& state, std::int32_t width, std::int32_t height, bool tracking) {
  raster::SetChangeTracking(tracking);
  StartGame(width, height);
  const std::uint64_t restoredBefore = raster::CopiesRestoredInPart();
  allocations = 0;
  std::int64_t pass = 0;
  for (auto _ : state) {
    if (pass++ % PassesPerTurn == 0) {
      state.PauseTiming();
      headless::QueueKeyDown((pass / PassesPerTurn) % 2 == 0 ? KeyE : KeyD);
      state.ResumeTiming();
    }
    counting = true;
    MainLoopPass();
    counting = false;
  }
  const auto passes = static_cast<double>(state.iterations());
  state.counters["allocs/pass"] = static_cast<double>(allocations.load()) / passes;
  state.counters["in_part"] =
      static_cast<double>(raster::CopiesRestoredInPart() - restoredBefore) / passes;
  state.counters["surface_bytes"] = SurfaceBytes();
  UnloadGraphics();
  raster::SetChangeTracking(true);
}

void MemcpyView(benchmark::State& state, std::int32_t width, std::int32_t height) {
  const auto bytes = static_cast<std::size_t>(width) * height * sizeof(std::uint32_t);
  std::vector<std::uint32_t> from(bytes / sizeof(std::uint32_t), 1);
  std::vector<std::uint32_t> to(from.size(), 2);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}

void Register() {
  struct Size {
    std::int32_t width, height;
  };
  for (const Size size : {Size{1280, 1024}, Size{1920, 1080}}) {
    const std::string tag = std::to_string(size.width) + "x" + std::to_string(size.height);
    const std::string anchor = "memcpy/view/" + tag;
    Anchor(anchor, [size](benchmark::State& s) { MemcpyView(s, size.width, size.height); });
    Measure("MainLoopPass/" + tag, anchor,
            [size](benchmark::State& s) { Passes(s, size.width, size.height, true); });
    Measure("MainLoopPass/" + tag + "/untracked", anchor,
            [size](benchmark::State& s) { Passes(s, size.width, size.height, false); });
  }
}

}  // namespace

int main(int argc, char** argv) {
  Register();
  return RunBenchmarks(argc, argv);
}
