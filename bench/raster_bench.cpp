// The raster layer against memcpy of the same bytes: whole map-sized surfaces, a view-sized
// block out of a map, and 32 x 32 blocks between surfaces that stay in the cache. Change
// tracking is off, so a repeated whole-surface copy really copies every pixel.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "bench_anchor.h"
#include "raster.h"

namespace {

constexpr std::int32_t MapSide = 2400;
constexpr std::int32_t ViewWidth = 1920;
constexpr std::int32_t ViewHeight = 1080;
constexpr std::int32_t Block = 32;

struct Rop {
  const char* name;
  std::int32_t code;
};
constexpr std::array<Rop, 5> Rops{{{"SRCCOPY", SRCCOPY},
                                   {"SRCAND", SRCAND},
                                   {"SRCINVERT", SRCINVERT},
                                   {"SRCPAINT", SRCPAINT},
                                   {"SRCERASE", SRCERASE}}};

// A surface with its own store filled with a pattern, released at the end.
class Surface {
 public:
  Surface(std::int32_t width, std::int32_t height) : hdc_(CreateCompatibleDC(0)) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      pixels[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0x00FFFFFF;
    }
    SelectObject(hdc_, raster::CreateBitmapFrom(width, height, std::move(pixels)));
  }
  ~Surface() { DeleteDC(hdc_); }
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;
  std::int32_t hdc() const { return hdc_; }

 private:
  std::int32_t hdc_;
};

std::int64_t PixelBytes(std::int64_t width, std::int64_t height) {
  return width * height * static_cast<std::int64_t>(sizeof(std::uint32_t));
}

// Both blocks in one allocation, a cache line apart, so that their distance never is a
// multiple of 4 KiB (which makes loads wait on unrelated stores) and stays the same each run.
void Memcpy(benchmark::State& state, std::int64_t bytes) {
  constexpr std::size_t Gap = 16;
  const auto pixels = static_cast<std::size_t>(bytes) / sizeof(std::uint32_t);
  std::vector<std::uint32_t> blocks(2 * pixels + Gap, 1);
  const std::uint32_t* from = blocks.data();
  std::uint32_t* to = blocks.data() + pixels + Gap;
  for (auto _ : state) {
    std::memcpy(to, from, static_cast<std::size_t>(bytes));
    benchmark::DoNotOptimize(to);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}

// The surfaces every transfer uses, made once, so that each raster operation meets the same
// addresses and alignments.
struct Surfaces {
  Surface mapDest{MapSide, MapSide};
  Surface map{MapSide, MapSide};
  Surface view{ViewWidth, ViewHeight};
  Surface sprite{Block, Block};
  Surface ballMap{132, 132};
};

const Surfaces& Shared() {
  static const Surfaces surfaces;
  return surfaces;
}

// Transfers a width x height block from (srcX, srcY) of src into the top-left corner of dest.
void Blt(benchmark::State& state, std::int32_t rop, const Surface& dest, std::int32_t width,
         std::int32_t height, const Surface& src, std::int32_t srcX, std::int32_t srcY) {
  raster::SetChangeTracking(false);
  for (auto _ : state) {
    BitBlt(dest.hdc(), 0, 0, width, height, src.hdc(), srcX, srcY, rop);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * PixelBytes(width, height));
  raster::SetChangeTracking(true);
}

void Register() {
  const std::string map = std::to_string(MapSide) + "x" + std::to_string(MapSide);
  const std::string view = std::to_string(ViewWidth) + "x" + std::to_string(ViewHeight);
  const std::string block = std::to_string(Block) + "x" + std::to_string(Block);
  const std::string memcpyMap = "memcpy/" + map;
  const std::string memcpyView = "memcpy/" + view;
  const std::string memcpyBlock = "memcpy/4KB";

  Anchor(memcpyMap, [](benchmark::State& s) { Memcpy(s, PixelBytes(MapSide, MapSide)); });
  Anchor(memcpyView, [](benchmark::State& s) { Memcpy(s, PixelBytes(ViewWidth, ViewHeight)); });
  Anchor(memcpyBlock, [](benchmark::State& s) { Memcpy(s, PixelBytes(Block, Block)); });
  for (const Rop& rop : Rops) {
    const std::string name = std::string("BitBlt/") + rop.name + "/";
    Measure(name + map, memcpyMap, [code = rop.code](benchmark::State& s) {
      Blt(s, code, Shared().mapDest, MapSide, MapSide, Shared().map, 0, 0);
    });
    // The camera's block: a view out of the middle of the map.
    Measure(name + view, memcpyView, [code = rop.code](benchmark::State& s) {
      Blt(s, code, Shared().view, ViewWidth, ViewHeight, Shared().map, 240, 660);
    });
    // The sprite's blocks: the ball's texture window is taken from inside a 132 x 132 map.
    Measure(name + block, memcpyBlock, [code = rop.code](benchmark::State& s) {
      Blt(s, code, Shared().sprite, Block, Block, Shared().ballMap, 37, 51);
    });
  }
}

}  // namespace

int main(int argc, char** argv) {
  Register();
  return RunBenchmarks(argc, argv);
}
