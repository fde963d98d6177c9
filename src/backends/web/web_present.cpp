// The window of the page: the canvas fills the viewport, one canvas pixel per CSS pixel, and
// shows the drawing area's persistent image.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "backend.h"
#include "canvas_bytes.h"
#include "platform.h"
#include "raster.h"
#include "web_page.h"
#include "window.h"

namespace {

// The frame goes to the canvas a band of rows at a time, each converted to the canvas's byte
// order just before the canvas copies it, so that the band is still in the processor's cache
// when it is read again: converting a whole frame first costs a trip through memory.
constexpr std::size_t BandPixels = 64 * 1024;  // 256 KiB

// The rows of a band at this width: at least one.
std::int32_t BandRows(std::size_t width) {
  return static_cast<std::int32_t>(
      std::max<std::size_t>(1, BandPixels / std::max<std::size_t>(1, width)));
}

// One band in the canvas's byte order, R, G, B, A; it grows only when the drawing area's
// width does, so presenting allocates nothing from frame to frame.
std::vector<std::uint32_t> canvasBand;

}  // namespace

void Form::Show() const {
  DeliverShownSize(quorvel_viewport_width(), quorvel_viewport_height());
}

void PresentDrawingArea() {
  const raster::ReadOnlyView view = raster::ReadView(DrawingAreaSurface());
  const auto width = static_cast<std::size_t>(view.width);
  const std::int32_t bandRows = BandRows(width);
  if (canvasBand.size() < width * static_cast<std::size_t>(bandRows)) {
    canvasBand.resize(width * static_cast<std::size_t>(bandRows));
  }
  const auto* band = reinterpret_cast<const std::uint8_t*>(canvasBand.data());
  quorvel_size_canvas(view.width, view.height);
  for (std::int32_t top = 0; top < view.height; top += bandRows) {
    const std::int32_t rows = std::min(bandRows, view.height - top);
    for (std::int32_t row = 0; row < rows; ++row) {
      const std::uint32_t* in = view.pixels + static_cast<std::ptrdiff_t>(top + row) * view.pitch;
      canvas::ToCanvasPixels({in, width},
                             canvasBand.data() + static_cast<std::size_t>(row) * width);
    }
    quorvel_put_rows(band, view.width, bandRows, top, rows);
  }
}
