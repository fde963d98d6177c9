// Windows whose pixels are not the game's 0x00RRGGBB words: a TrueColor visual of 32 bits a
// pixel with other masks, such as depth 30's 10 bits a channel on a deep-colour screen. Each
// frame is converted on the game's core into a shared image of the window's own format, which
// the server then puts as it is.
//
// The other way, the server converting (RENDER: a depth-24 picture of the frame composited
// onto the window), was measured on Xvfb at depth 30: 90 to 140 ms a 1280 x 1024 or 1920 x
// 1080 frame, against 5 to 7 ms for this conversion and 10 ms for the whole present.
#pragma once

#include <X11/Xlib.h>

#include <array>
#include <cstdint>

#include "raster.h"

namespace x11_present {

// Whether a visual's pixels are the game's own words, which the server takes without a copy.
bool HoldsGameWords(const Visual& visual);

// Whether the game's words can be converted into the pixels of a window of these attributes:
// a TrueColor (or DirectColor, as SDL makes it) visual whose pixels are 32-bit words.
bool Converts(Display* display, const XWindowAttributes& window);

class PixelFormat {
 public:
  // For a visual that Converts.
  explicit PixelFormat(const Visual& visual);

  // The top-left width x height pixels of view, converted into image: each channel widened by
  // repeating its top bits (as the server widens 8 bits to 10), or cut to its top bits, so
  // that a screen read back at 8 bits a channel shows the game's own colours.
  void Convert(const raster::ReadOnlyView& view, XImage& image, int width, int height) const;

 private:
  // A channel's 256 values as the window's pixel bits, for each of red, green and blue.
  std::array<std::array<std::uint32_t, 256>, 3> channels_{};
};

}  // namespace x11_present
