// A pass of the main loop in steady state allocates nothing: a game left running for hours
// must not grow, nor stall in the allocator.
//
// Global operator new is replaced by a counting version. Counting is switched on only around
// MainLoopPass itself. The events of the next pass are queued with counting off: the headless
// backend's queue is test infrastructure and takes a block now and then as it fills, while
// delivering an event (and dropping an emptied block) takes nothing. So the count measures
// the game's pass: the frame, the event handlers it runs and the frame-rate text.
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>

#include "frmMain.h"
#include "game_fixture.h"
#include "headless.h"
#include "pad_events.h"
#include "session.h"
#include "subMain.h"
#include "subPlayers.h"
#include "window.h"

namespace {

std::atomic<bool> counting{false};
std::atomic<std::int64_t> allocations{0};

// Every block, aligned or not, comes from malloc with room in front to align it and to keep
// malloc's own pointer just before it, so one Release frees them all on any C library.
void* Allocate(std::size_t size, std::size_t alignment) {
  if (counting.load(std::memory_order_relaxed)) {
    allocations.fetch_add(1, std::memory_order_relaxed);
  }
  void* raw = std::malloc(size + alignment + sizeof(void*));
  if (raw == nullptr) {
    throw std::bad_alloc();
  }
  const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(raw) + sizeof(void*);
  void* block = reinterpret_cast<void*>((first + alignment - 1) / alignment * alignment);
  std::memcpy(static_cast<char*>(block) - sizeof(void*), &raw, sizeof(void*));
  return block;
}

void Release(void* block) noexcept {
  if (block == nullptr) {
    return;
  }
  void* raw = nullptr;
  std::memcpy(&raw, static_cast<char*>(block) - sizeof(void*), sizeof(void*));
  std::free(raw);
}

void* AllocateOrNull(std::size_t size, std::size_t alignment) noexcept {
  try {
    return Allocate(size, alignment);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

constexpr std::size_t Plain = alignof(std::max_align_t);

}  // namespace

void* operator new(std::size_t size) {
  return Allocate(size, Plain);
}
void* operator new[](std::size_t size) {
  return Allocate(size, Plain);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return Allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return Allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return AllocateOrNull(size, Plain);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return AllocateOrNull(size, Plain);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AllocateOrNull(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AllocateOrNull(size, static_cast<std::size_t>(alignment));
}
void operator delete(void* block) noexcept {
  Release(block);
}
void operator delete[](void* block) noexcept {
  Release(block);
}
void operator delete(void* block, std::size_t) noexcept {
  Release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  Release(block);
}
void operator delete(void* block, std::align_val_t) noexcept {
  Release(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
  Release(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
  Release(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
  Release(block);
}

namespace {

constexpr std::int32_t WarmUpPasses = 60;
constexpr std::int32_t CountedPasses = 400;

// Queues the input of one pass: the movement keys in turn, each held for 40 passes and
// released for one, with the pointer swept across the window and far past both its edges.
void QueueInputBefore(std::int32_t pass, float width) {
  constexpr std::array<std::int16_t, 8> MovementKeys{69, 39, 68, 37, 38, 70, 40, 83};
  constexpr std::int32_t Hold = 40;
  const std::int16_t key =
      MovementKeys[static_cast<std::size_t>(pass / Hold) % MovementKeys.size()];
  if (pass % Hold == 0) {
    headless::QueueKeyUp(key);
  } else if (pass % Hold == 1) {
    headless::QueueKeyDown(key);
  }
  if (pass % 3 == 0) {
    headless::QueueMouseMove(static_cast<float>((pass * 97) % 5000) - 2500 + width / 2, 10);
  }
}

// Runs passes from first up to (not including) last; returns the allocations made inside
// them when counted.
std::int64_t RunPasses(std::int32_t first, std::int32_t last, bool counted) {
  allocations = 0;
  for (std::int32_t pass = first; pass < last; ++pass) {
    QueueInputBefore(pass, picMain.ScaleWidth());
    counting = counted;
    MainLoopPass();
    counting = false;
  }
  return allocations;
}

struct WindowSize {
  std::int32_t width, height;
};

class AllocationTest : public GameTest, public ::testing::WithParamInterface<WindowSize> {};

TEST_F(GameTest, TheCounterSeesAnAllocation) {
  static std::unique_ptr<int> kept;  // kept past the test so the allocation cannot be elided
  allocations = 0;
  counting = true;
  kept = std::make_unique<int>(7);
  counting = false;
  EXPECT_EQ(allocations, 1);
}

TEST_P(AllocationTest, SteadyStatePassesAllocateNothing) {
  StartGame(GetParam().width, GetParam().height);
  RunPasses(0, WarmUpPasses, false);
  ASSERT_EQ(FPS, 0) << "with the clock standing still no one-second window closes";
  // The clock runs while counting, so the frame-rate text is redrawn too.
  headless::SetTickStep(7);

  EXPECT_EQ(RunPasses(WarmUpPasses, WarmUpPasses + CountedPasses, true), 0);

  EXPECT_NE(FPS, 0) << "the frame-rate text was never redrawn while counting";
  EXPECT_GT(Players[0].SpeedX, 0) << "the ball was not under way at the end";
}

// A timed demo's passes allocate nothing either, with their times written to a CSV file and
// kept for a plot as they go.
TEST_F(GameTest, ATimedDemosPassesWithItsCsvAndPlotAllocateNothing) {
  const std::string folder = ::testing::TempDir();
  session::PlayDemo(ScheduleScript({{.kind = ReplayCommand::Kind::Start},
                                    {.kind = ReplayCommand::Kind::Frames, .count = 1LL << 40}}),
                    "huge", {.csv = folder + "passes.csv", .plot = folder + "passes.svg"});
  StartGame(800, 600);
  headless::SetTickStep(5);
  RunPasses(0, WarmUpPasses, false);

  EXPECT_EQ(RunPasses(WarmUpPasses, WarmUpPasses + CountedPasses, true), 0);
  ResetSession();
}

// A pad read every pump and plugged in and out over and over, with readings a broken driver
// might give, allocates nothing and leaves no key held once it is gone.
TEST_F(GameTest, APadComingAndGoingAllocatesNothingAndLeavesNoKeyHeld) {
  StartGame(800, 600);
  headless::SetTickStep(5);
  constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float Huge = std::numeric_limits<float>::max();
  const std::array<PadReading, 6> readings{
      PadReading{.leftX = 1, .rightX = -1},
      PadReading{.leftY = NaN, .rightX = Huge, .up = true, .left = true},
      PadReading{.leftX = -Huge, .leftY = 0.45F, .rightX = NaN},
      PadReading{.leftX = 0.3F, .leftY = -0.3F, .down = true, .right = true},
      PadReading{.leftX = -0.7F, .leftY = 0.7F, .rightX = 0.5F},
      PadReading{.up = true, .down = true, .left = true, .right = true}};
  allocations = 0;
  counting = true;
  for (std::size_t cycle = 0; cycle < 1000; ++cycle) {
    DeliverPadReading(readings[cycle % readings.size()]);
    DeliverPadReading(readings[(cycle * 5 + 1) % readings.size()]);
    if (cycle % 3 == 0) {
      ReleasePad();
    }
  }
  counting = false;
  EXPECT_EQ(allocations, 0);
  ReleasePad();
  for (const std::int16_t key : {pad::Forward, pad::Backward, pad::Leftward, pad::Rightward}) {
    EXPECT_FALSE(IsKeyHeld(key, KeySource::Pad)) << "key " << key;
  }
  EXPECT_EQ(Players[0].Moving, False);
}

// Ordinary, empty, one-pixel, tile-edge and larger-than-the-walls drawing areas.
INSTANTIATE_TEST_SUITE_P(Sizes, AllocationTest,
                         ::testing::Values(WindowSize{1280, 1024}, WindowSize{0, 0},
                                           WindowSize{1, 1}, WindowSize{33, 4000},
                                           WindowSize{4000, 3000}),
                         [](const ::testing::TestParamInfo<WindowSize>& info) {
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

}  // namespace
