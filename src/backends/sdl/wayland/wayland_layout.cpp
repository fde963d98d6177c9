#include "wayland_layout.h"

#include <algorithm>
#include <cstring>

namespace wayland_present {

namespace {

constexpr std::uint32_t Black = 0;

// count pixels, each written Scale times: a fixed count of stores a pixel, which the compiler
// unrolls and turns into shuffles and wide stores.
template <int Scale>
std::uint32_t* WidenBy(const std::uint32_t* from, int count, std::uint32_t* to) {
  for (int x = 0; x < count; ++x) {
    for (int copy = 0; copy < Scale; ++copy) {
      to[x * Scale + copy] = from[x];
    }
  }
  return to + static_cast<std::ptrdiff_t>(count) * Scale;
}

// One row widened: the common scales by a fixed count, the rest a pixel at a time.
std::uint32_t* WidenRow(const std::uint32_t* from, int count, std::uint32_t* to, int scale) {
  switch (scale) {
    case 2:
      return WidenBy<2>(from, count, to);
    case 3:
      return WidenBy<3>(from, count, to);
    case 4:
      return WidenBy<4>(from, count, to);
    default:
      for (int x = 0; x < count; ++x, to += scale) {
        std::fill_n(to, scale, from[x]);
      }
      return to;
  }
}

}  // namespace

Layout LayoutFor(const raster::ReadOnlyView& view, int windowWidth, int windowHeight, int scale,
                 std::int32_t bufferScale) {
  const bool inPlace = scale == 1 && view.width == windowWidth && view.height == windowHeight &&
                       view.width % bufferScale == 0 && view.height % bufferScale == 0;
  return {inPlace, windowWidth, windowHeight, bufferScale};
}

void Zoom(const raster::ReadOnlyView& view, std::span<std::uint32_t> words, int width, int height,
          int scale) {
  const int shownWidth = std::min(view.width, width / scale);
  const int shownHeight = std::min(view.height, height / scale);
  const auto rowWords = static_cast<std::size_t>(width);
  for (int y = 0; y < shownHeight; ++y) {
    std::uint32_t* row = words.data() + static_cast<std::size_t>(y) * scale * rowWords;
    const std::uint32_t* from = view.pixels + static_cast<std::ptrdiff_t>(y) * view.pitch;
    std::uint32_t* end = WidenRow(from, shownWidth, row, scale);
    std::fill(end, row + rowWords, Black);
    // The row's other scale - 1 copies, from memory just written and still in the cache.
    for (int copy = 1; copy < scale; ++copy) {
      std::memcpy(row + copy * rowWords, row, rowWords * sizeof(std::uint32_t));
    }
  }
  const auto shownWords = static_cast<std::size_t>(shownHeight) * scale * rowWords;
  std::fill(words.begin() + static_cast<std::ptrdiff_t>(shownWords),
            words.begin() + static_cast<std::ptrdiff_t>(rowWords * height), Black);
}

}  // namespace wayland_present
