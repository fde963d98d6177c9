// quorvel-soak: runs the real game on the headless backend for many passes of the main loop,
// fed with random keys, mouse moves, resizes and clock jumps from a seeded generator. After
// every pass it checks that the ball lies within the walls for the drawing area the pass
// moved it in; at checkpoints it checks that memory has not grown since the first one.
// Prints a line per checkpoint, then a summary line; exits 1 on any violation.
// Usage: quorvel-soak [--frames N] [--seed S] [--images DIR] [--no-memory-check]
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "exit_status.h"
#include "frmMain.h"
#include "headless.h"
#include "memory_use.h"
#include "platform.h"
#include "subMap.h"
#include "subPlayers.h"

namespace {

constexpr int ExitViolation = 1;

// Sizes the window may take, both ends included.
constexpr std::int32_t LargestWidth = 4000;
constexpr std::int32_t LargestHeight = 3000;

// Every checkpoint measures at the same, largest size, so the drawing area's store weighs
// the same each time. The first checkpoint closes the warm-up and sets the baseline.
constexpr std::int64_t Checkpoints = 10;
// Growth allowed past the baseline. Heap bytes in use are exact, bar the event queue's
// blocks; resident memory also moves with the heap's layout.
constexpr std::int64_t HeapSlackBytes = std::int64_t{256} << 10;
constexpr std::int64_t ResidentSlackBytes = std::int64_t{4} << 20;
constexpr int ViolationsShown = 10;

struct Options {
  std::int64_t frames = 100000;  // passes of the main loop to run
  std::uint64_t seed = 1;        // of the event generator
  std::string imageFolder;       // empty: the images beside the tool
  bool memoryCheck = true;       // off where a sanitizer's allocator holds freed memory back
};

template <class Number>
bool ParseNumber(std::string_view text, Number& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc{} && end == text.data() + text.size();
}

std::optional<Options> ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    const bool hasValue = i + 1 < argc;
    if (argument == "--frames" && hasValue) {
      if (!ParseNumber(argv[++i], options.frames) || options.frames < Checkpoints) {
        return std::nullopt;
      }
    } else if (argument == "--seed" && hasValue) {
      if (!ParseNumber(argv[++i], options.seed)) {
        return std::nullopt;
      }
    } else if (argument == "--images" && hasValue) {
      options.imageFolder = argv[++i];
    } else if (argument == "--no-memory-check") {
      options.memoryCheck = false;
    } else {
      return std::nullopt;
    }
  }
  return options;
}

// Queues what a user mashing the keyboard, waving the mouse and dragging the window's edges
// would send: movement keys down and up, any other key but Escape, pointer positions inside
// and far outside, sizes from 0 x 0 to the largest, and now and then a jump of the clock.
class RandomInput {
 public:
  explicit RandomInput(std::uint64_t seed) : random_(seed) {}

  void QueueBeforePass() {
    const std::int32_t events = Uniform(-3, 3);  // no events on about half the passes
    for (std::int32_t i = 0; i < events; ++i) {
      QueueOne();
    }
  }

 private:
  static constexpr std::int16_t vbKeyEscape = 27;
  static constexpr std::array<std::int16_t, 8> MovementKeys{69, 83, 68, 70, 37, 38, 39, 40};

  std::int32_t Uniform(std::int32_t low, std::int32_t high) {
    return std::uniform_int_distribution<std::int32_t>(low, high)(random_);
  }

  std::int16_t MovementKey() {
    return MovementKeys[static_cast<std::size_t>(
        Uniform(0, static_cast<std::int32_t>(MovementKeys.size()) - 1))];
  }

  std::int16_t OtherKey() {
    const auto code = static_cast<std::int16_t>(Uniform(INT16_MIN, INT16_MAX));
    return code == vbKeyEscape ? std::int16_t{0} : code;
  }

  // Mostly inside the window, sometimes far outside it, sometimes at the ends of a float.
  float Coordinate(std::int32_t extent) {
    switch (Uniform(0, 9)) {
      case 0:
        return static_cast<float>(Uniform(-1000000, 1000000));
      case 1:
        return Uniform(0, 1) == 0 ? -3.0e38f : 3.0e38f;
      default:
        return static_cast<float>(Uniform(-64, extent + 64)) +
               0.5f * static_cast<float>(Uniform(0, 1));
    }
  }

  // Mostly any size, sometimes one on a tile boundary or an extreme.
  std::int32_t Extent(std::int32_t largest) {
    if (Uniform(0, 3) != 0) {
      return Uniform(0, largest);
    }
    constexpr std::array<std::int32_t, 5> Edges{0, 1, 31, 32, 33};
    const std::int32_t edge =
        Edges[static_cast<std::size_t>(Uniform(0, static_cast<std::int32_t>(Edges.size()) - 1))];
    return Uniform(0, 1) == 0 ? edge : largest - edge;
  }

  void QueueOne() {
    const std::int32_t pick = Uniform(0, 99);
    if (pick < 30) {
      headless::QueueKeyDown(MovementKey(), static_cast<std::int16_t>(Uniform(0, 7)));
    } else if (pick < 52) {
      headless::QueueKeyUp(MovementKey());
    } else if (pick < 60) {
      headless::QueueKeyDown(OtherKey());
    } else if (pick < 65) {
      headless::QueueKeyUp(OtherKey());
    } else if (pick < 95) {
      headless::QueueMouseMove(Coordinate(LargestWidth), Coordinate(LargestHeight));
    } else if (pick < 98) {
      headless::QueueResize(Extent(LargestWidth), Extent(LargestHeight));
    } else {
      headless::SetTickCount(static_cast<std::uint32_t>(random_()));
      headless::SetTickStep(static_cast<std::uint32_t>(Uniform(0, 2000)));
    }
  }

  std::mt19937_64 random_;
};

// Whether a position lies within the walls of a drawing area of that extent: at least the
// margin in from either edge, or exactly the far one when the margins cross.
bool WithinWalls(float position, float extent, std::int32_t mapTiles) {
  const double margin = 32 * std::floor(static_cast<double>(extent) / 2 / 32);
  const double mapPixels = 32.0 * mapTiles;
  const double p = position;
  if (margin > mapPixels / 2) {
    return p == mapPixels - margin;
  }
  // The upper bound holds on the float sum, as the motion tests it, so a position one float
  // step past the wall line may stand where the sum rounds back down to the limit.
  return margin <= p && static_cast<float>(p + margin) <= mapPixels;
}

double Mebibytes(std::int64_t bytes) {
  return static_cast<double>(bytes) / (1 << 20);
}

class Soak {
 public:
  explicit Soak(const Options& options) : options_(options), input_(options.seed) {}

  // Runs every pass; returns whether nothing was violated.
  bool Run() {
    const std::int64_t checkpointEvery = options_.frames / Checkpoints;
    for (std::int64_t frame = 1; frame <= options_.frames; ++frame) {
      if (frame % checkpointEvery == 0) {
        headless::QueueResize(LargestWidth, LargestHeight);
        Pass(frame);
        Checkpoint(frame);
      } else {
        input_.QueueBeforePass();
        Pass(frame);
      }
    }
    return violations_ == 0;
  }

  void PrintSummary(double seconds) const {
    std::printf(
        "quorvel-soak: %lld frames, seed %llu, %.1f s, %lld bound violations, resident "
        "%.1f -> %.1f MiB, heap in use %.2f -> %.2f MiB%s: %s\n",
        static_cast<long long>(options_.frames), static_cast<unsigned long long>(options_.seed),
        seconds, static_cast<long long>(boundViolations_), Mebibytes(baseline_.resident),
        Mebibytes(last_.resident), Mebibytes(baseline_.heap), Mebibytes(last_.heap),
        options_.memoryCheck ? "" : " (not checked)", violations_ == 0 ? "ok" : "FAILED");
  }

 private:
  // One pass, checked against the drawing area it moves the ball in: events queued before it
  // are delivered after its frame, so the size is the one standing when it begins.
  void Pass(std::int64_t frame) {
    const float width = picMain.ScaleWidth();
    const float height = picMain.ScaleHeight();
    MainLoopPass();
    const typPlayer& player = Players[0];
    if (WithinWalls(player.X, width, MapWidth) && WithinWalls(player.Y, height, MapHeight)) {
      return;
    }
    ++boundViolations_;
    Report("frame %lld: ball at (%.9g, %.9g) outside the walls of a %g x %g drawing area\n", frame,
           player.X, player.Y, width, height);
  }

  void Checkpoint(std::int64_t frame) {
    last_ = MeasureMemoryUse();
    std::printf("frame %lld: resident %.1f MiB, heap in use %.2f MiB\n",
                static_cast<long long>(frame), Mebibytes(last_.resident), Mebibytes(last_.heap));
    if (!baselineTaken_) {
      baseline_ = last_;
      baselineTaken_ = true;
      return;
    }
    if (!options_.memoryCheck) {
      return;
    }
    if (last_.heap > baseline_.heap + HeapSlackBytes ||
        last_.resident > baseline_.resident + ResidentSlackBytes) {
      Report("frame %lld: memory grew: resident %.1f -> %.1f MiB, heap in use %.2f -> %.2f MiB\n",
             frame, Mebibytes(baseline_.resident), Mebibytes(last_.resident),
             Mebibytes(baseline_.heap), Mebibytes(last_.heap));
    }
  }

  template <class... Values>
  void Report(const char* format, std::int64_t frame, Values... values) {
    if (++violations_ <= ViolationsShown) {
      std::fprintf(stderr, format, static_cast<long long>(frame), values...);
    }
  }

  Options options_;
  RandomInput input_;
  std::int64_t violations_ = 0;
  std::int64_t boundViolations_ = 0;
  bool baselineTaken_ = false;
  MemoryUse baseline_{};
  MemoryUse last_{};
};

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = ParseOptions(argc, argv);
  if (!options) {
    std::cerr << "usage: quorvel-soak [--frames N (at least " << Checkpoints
              << ")] [--seed S] [--images DIR] [--no-memory-check]\n";
    return ExitUsage;
  }
  headless::Reset();
  headless::RedirectPictures(options->imageFolder);
  headless::SetTickStep(7);
  const auto start = std::chrono::steady_clock::now();
  Soak soak(*options);
  try {
    StartUp();
    const bool clean = soak.Run();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    soak.PrintSummary(elapsed.count());
    return clean ? 0 : ExitViolation;
  } catch (const headless::Fatal& error) {
    std::cerr << "quorvel-soak: " << error.what() << '\n';
  } catch (const headless::Ended&) {
    std::cerr << "quorvel-soak: the game ended, though no event asked it to\n";
  }
  return ExitViolation;
}
