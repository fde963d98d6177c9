// The game's own zoom on Wayland (each game pixel S x S device pixels, into a buffer of the
// window's device pixels) against a plain copy of that buffer's bytes: the zoom writes every
// device pixel once, so the copy is its floor. 3840 x 2160 device pixels, as on a 4K screen.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bench_anchor.h"
#include "wayland_layout.h"

namespace {

constexpr int DeviceWidth = 3840;
constexpr int DeviceHeight = 2160;
constexpr auto DeviceWords = static_cast<std::size_t>(DeviceWidth) * DeviceHeight;

std::vector<std::uint32_t> Pattern(std::size_t count) {
  std::vector<std::uint32_t> pixels(count);
  for (std::size_t i = 0; i < count; ++i) {
    pixels[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0x00FFFFFF;
  }
  return pixels;
}

void SetBytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(DeviceWords * sizeof(std::uint32_t)));
}

// The image of DeviceWidth / S x DeviceHeight / S game pixels zoomed into the device buffer.
void Zoom(benchmark::State& state, int scale) {
  const int width = DeviceWidth / scale;
  const int height = DeviceHeight / scale;
  const std::vector<std::uint32_t> image = Pattern(static_cast<std::size_t>(width) * height);
  std::vector<std::uint32_t> device(DeviceWords);
  for (auto _ : state) {
    wayland_present::Zoom({image.data(), width, height, width}, device, DeviceWidth, DeviceHeight,
                          scale);
    benchmark::DoNotOptimize(device.data());
    benchmark::ClobberMemory();
  }
  SetBytes(state);
}

// The anchor: the device buffer's bytes copied as they are.
void DeviceCopy(benchmark::State& state) {
  const std::vector<std::uint32_t> from = Pattern(DeviceWords);
  std::vector<std::uint32_t> to(DeviceWords);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), DeviceWords * sizeof(std::uint32_t));
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  SetBytes(state);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string copy = "WaylandZoom/device_copy/3840x2160";
  Anchor(copy, DeviceCopy);
  for (const int scale : {2, 3}) {
    Measure("WaylandZoom/" + std::to_string(scale) + "x/3840x2160", copy,
            [scale](benchmark::State& state) { Zoom(state, scale); });
  }
  return RunBenchmarks(argc, argv);
}
