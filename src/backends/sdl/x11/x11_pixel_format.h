// Windows whose pixels are not the game's 0x00RRGGBB words: a TrueColor visual of 32 bits a
// pixel with other masks, such as depth 30's 10 bits a channel on a deep-colour screen. Each
// frame is converted on the game's core into a shared image of the window's own format, each
// pixel a scale x scale block, which the server then puts as it is.
//
// The other way, the server converting (RENDER: a depth-24 picture of the frame composited
// onto the window), was measured on Xvfb at depth 30 (bench/deep_colour): 38 to 206 ms a
// 1280 x 1024 or 1920 x 1080 frame, against 3 to 23 ms for the whole present this way. The
// server's zoom at depth 30 is as slow (about 15 frames a second at scale 2 on a 1280 x 1024
// screen), so the conversion zooms too.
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
  // For a visual that Converts, each pixel shown as a scale x scale block (scale 1 or above).
  PixelFormat(const Visual& visual, int scale);

  int Scale() const { return scale_; }

  // The whole of view converted into image's top-left corner (at least view's size times the
  // scale): each channel widened by repeating its top bits (as the server widens 8 bits to
  // 10), or cut to its top bits, so that a screen read back at 8 bits a channel shows the
  // game's own colours.
  void Convert(const raster::ReadOnlyView& view, XImage& image) const;

 private:
  int scale_;
  // A channel's 256 values as the window's pixel bits, for each of red, green and blue.
  std::array<std::array<std::uint32_t, 256>, 3> channels_{};
};

}  // namespace x11_present
