// How the drawing area reaches a Wayland surface at a display scale S, in a buffer of the
// window's device pixels at buffer scale N (the output's scale; 1 under a viewport): plain
// arithmetic on sizes and pixels, without the compositor.
#pragma once

#include <cstdint>
#include <numeric>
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

// The smallest size of at least `units` whose device size at per120 is a whole number of
// pixels: a compositor cannot show a buffer over 347 units at 1.5 without scaling it (mutter
// smooths it), over 348 it can.
constexpr int WholeDeviceUnits(int units, std::int32_t per120) {
  const int step = WholeScale / std::gcd(WholeScale, per120 > 0 ? per120 : WholeScale);
  return (units + step - 1) / step * step;
}

// An output's scale in 120ths, the nearest to its current mode's width in device pixels
// against its logical width in units (xdg-output's, turned as the mode is); 0 while either is
// unknown.
constexpr std::int32_t ScaleFromOutputSizes(int modeWidth, int logicalWidth) {
  if (modeWidth <= 0 || logicalWidth <= 0) {
    return 0;
  }
  return static_cast<std::int32_t>(
      (static_cast<std::int64_t>(modeWidth) * WholeScale + logicalWidth / 2) / logicalWidth);
}

// The window's device scale in 120ths: the compositor's preferred scale (fractional-scale-v1)
// where it told one, else the outputs' sizes where they tell a fraction (compositors without
// that protocol report the scale rounded up in wl_output), else the outputs' whole scale.
// fromSizes counts only when it is a fraction: at a whole scale wl_output tells as much, and
// a compositor whose layout counts device pixels (mutter without its fractional scales) need
// not give logical sizes in the client's units.
constexpr std::int32_t ChooseScale(std::int32_t preferred, std::int32_t fromSizes,
                                   std::int32_t outputScale) {
  if (preferred > 0) {
    return preferred;
  }
  if (fromSizes > 0 && fromSizes % WholeScale != 0) {
    return fromSizes;
  }
  return outputScale * WholeScale;
}

// Whether a device scale in 120ths needs a viewport: a buffer scale can only be whole.
constexpr bool NeedsViewport(std::int32_t per120) {
  return per120 % WholeScale != 0;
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
