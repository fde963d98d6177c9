#include "wayland_layout.h"

#include <algorithm>
#include <cstring>

namespace wayland_present {

namespace {

constexpr std::uint32_t Black = 0;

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
    std::uint32_t* to = row;
    for (int x = 0; x < shownWidth; ++x, to += scale) {
      std::fill_n(to, scale, from[x]);
    }
    std::fill(to, row + rowWords, Black);
    for (int copy = 1; copy < scale; ++copy) {
      std::memcpy(row + copy * rowWords, row, rowWords * sizeof(std::uint32_t));
    }
  }
  const auto shownWords = static_cast<std::size_t>(shownHeight) * scale * rowWords;
  std::fill(words.begin() + static_cast<std::ptrdiff_t>(shownWords),
            words.begin() + static_cast<std::ptrdiff_t>(rowWords * height), Black);
}

}  // namespace wayland_present
