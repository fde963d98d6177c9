// The window of the page: the canvas fills the viewport, each canvas pixel a block of S x S
// device pixels, and shows the drawing area's persistent image (cropped or whole at a smaller
// scale where the two differ, web_library.js).
#include <chrono>
#include <cstdint>
#include <vector>

#include "backend.h"
#include "canvas_bytes.h"
#include "platform.h"
#include "raster.h"
#include "web_page.h"
#include "window.h"

namespace {

// The frame in the canvas's byte order, R, G, B, A; it grows only when the drawing area
// does, so presenting allocates nothing from frame to frame.
std::vector<std::uint32_t> canvasFrame;

}  // namespace

void Form::Show() const {
  SetDisplayScale(quorvel_display_scale());
  DeliverShownSize(quorvel_viewport_width(), quorvel_viewport_height());
}

void PresentDrawingArea() {
  const raster::ReadOnlyView view = raster::ReadView(DrawingAreaSurface());
  const auto width = static_cast<std::size_t>(view.width);
  const auto size = width * static_cast<std::size_t>(view.height);
  if (canvasFrame.size() < size) {
    canvasFrame.resize(size);
  }
  for (std::int32_t row = 0; row < view.height; ++row) {
    const std::uint32_t* in = view.pixels + static_cast<std::ptrdiff_t>(row) * view.pitch;
    canvas::ToCanvasPixels({in, width}, canvasFrame.data() + static_cast<std::size_t>(row) * width);
  }
  SetShownScale(quorvel_put_frame(reinterpret_cast<const std::uint8_t*>(canvasFrame.data()),
                                  view.width, view.height, DisplayScale()));
}

// The page presents at the browser's pace already (requestAnimationFrame), so it has no
// --vsync to follow: this only completes what a backend provides.
DisplayPace BeginDisplayWait() {
  return {};
}

bool AwaitDisplay(std::chrono::steady_clock::time_point /*deadline*/) {
  return true;
}

// The browser paces the page itself, so a cap never follows the display here.
std::optional<std::chrono::nanoseconds> DisplayRefreshPeriod() {
  return std::nullopt;
}

std::optional<std::chrono::steady_clock::time_point> DisplaySignalTime() {
  return std::nullopt;
}
