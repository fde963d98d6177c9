// The window of the page: the canvas fills the viewport, each canvas pixel a block of S x S
// device pixels, and shows the drawing area's persistent image.
#include <cstdint>
#include <vector>

#include "backend.h"
#include "platform.h"
#include "raster.h"
#include "web_page.h"
#include "window.h"

namespace {

// The frame in the canvas's byte order, R, G, B, A; it grows only when the drawing area
// does, so presenting allocates nothing from frame to frame.
std::vector<std::uint32_t> canvasFrame;

// A stored 0x00RRGGBB pixel as the little-endian word of its canvas bytes, opaque.
constexpr std::uint32_t CanvasPixel(std::uint32_t stored) {
  return 0xFF000000u | ((stored & 0xFFu) << 16) | (stored & 0xFF00u) | ((stored >> 16) & 0xFFu);
}

}  // namespace

void Form::Show() const {
  SetDisplayScale(quorvel_display_scale());
  DeliverShownSize(quorvel_viewport_width(), quorvel_viewport_height());
}

void PresentDrawingArea() {
  const raster::ReadOnlyView view = raster::ReadView(DrawingAreaSurface());
  const auto size = static_cast<std::size_t>(view.width) * static_cast<std::size_t>(view.height);
  if (canvasFrame.size() < size) {
    canvasFrame.resize(size);
  }
  std::uint32_t* out = canvasFrame.data();
  for (std::int32_t row = 0; row < view.height; ++row) {
    const std::uint32_t* in = view.pixels + static_cast<std::ptrdiff_t>(row) * view.pitch;
    for (std::int32_t column = 0; column < view.width; ++column) {
      *out++ = CanvasPixel(in[column]);
    }
  }
  quorvel_put_frame(reinterpret_cast<const std::uint8_t*>(canvasFrame.data()), view.width,
                    view.height, DisplayScale());
}
