// How the drawing area reaches a Wayland surface at a display scale S on an output of scale N:
// plain arithmetic on sizes and pixels, without the compositor.
#pragma once

#include <cstdint>
#include <span>

#include "raster.h"

namespace wayland_present {

// The store's own buffer, shown at buffer scale N / S (the compositor blows each pixel up to
// S x S device pixels), or a buffer of the window's device pixels at buffer scale N that the
// image is zoomed into.
struct Layout {
  bool inPlace;  // the store's pixels are the buffer's
  int width;     // of the buffer, in its pixels
  int height;
  std::int32_t bufferScale;

  bool operator==(const Layout&) const = default;
};

// In place where S divides N, the store covers the window (windowWidth x windowHeight device
// pixels) exactly at S, and its sides are whole surface units; zoomed otherwise.
Layout LayoutFor(const raster::ReadOnlyView& view, int windowWidth, int windowHeight, int scale,
                 std::int32_t outputScale);

// The top-left part of the image, each pixel scale x scale words, into words of width x height
// (rows packed); black beyond.
void Zoom(const raster::ReadOnlyView& view, std::span<std::uint32_t> words, int width, int height,
          int scale);

}  // namespace wayland_present
