// How the drawing area reaches a Wayland surface at a display scale S, in a buffer of the
// window's device pixels at buffer scale N (the output's scale; 1 under a viewport): plain
// arithmetic on sizes and pixels, without the compositor.
#pragma once

#include <cstdint>
#include <span>

#include "raster.h"

namespace wayland_present {

// The store's own buffer, where it is the window's device pixels, or a buffer of the window's
// device pixels that the image is zoomed into. Either way the compositor scales nothing:
// compositors that smooth what they scale (KWin, even by exactly 2) show it exactly.
struct Layout {
  bool inPlace;  // the store's pixels are the buffer's
  int width;     // of the buffer, in its pixels
  int height;
  std::int32_t bufferScale;

  bool operator==(const Layout&) const = default;
};

// A scale of 1 in the 120ths that fractional scales are counted in.
constexpr std::int32_t WholeScale = 120;

// units at per120 / 120 device pixels each, rounded as compositors round a buffer's size at a
// fractional scale.
constexpr int RoundedDevicePixels(int units, std::int32_t per120) {
  return (units * per120 + WholeScale / 2) / WholeScale;
}

// The other way: the logical units that devicePixels were rounded from at a scale of per120.
constexpr int RoundedUnits(int devicePixels, std::int32_t per120) {
  return (devicePixels * WholeScale + per120 / 2) / per120;
}

// In place where S is 1, the store is the window's size (windowWidth x windowHeight device
// pixels), and its sides are whole surface units at bufferScale; zoomed otherwise.
Layout LayoutFor(const raster::ReadOnlyView& view, int windowWidth, int windowHeight, int scale,
                 std::int32_t bufferScale);

// The top-left part of the image, each pixel scale x scale words, into words of width x height
// (rows packed); black beyond.
void Zoom(const raster::ReadOnlyView& view, std::span<std::uint32_t> words, int width, int height,
          int scale);

}  // namespace wayland_present
