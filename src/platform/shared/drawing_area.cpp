// picMain, the drawing area: its persistent image, its size, and Refresh.
#include <cmath>
#include <limits>

#include "backend.h"
#include "dispatch.h"
#include "frame_limit.h"
#include "platform.h"
#include "raster.h"
#include "window.h"

namespace {

constexpr std::int32_t ForeColour = 0x00FFFFFF;  // white text
constexpr std::uint32_t BackColour = raster::StoredBlack;

struct PersistentImage {
  std::int32_t surface = 0;
  std::int32_t store = 0;
};

PersistentImage& Image() {
  static PersistentImage image = [] {
    PersistentImage made;
    made.surface = CreateCompatibleDC(0);
    made.store = raster::CreateBitmapFrom(0, 0, {});
    SelectObject(made.surface, made.store);
    raster::SetTextColor(made.surface, ForeColour);
    return made;
  }();
  return image;
}

// A requested size in whole pixels, never negative, within what a store may hold.
std::int32_t WholePixels(float size) {
  constexpr float Largest = std::numeric_limits<std::int16_t>::max();
  if (!(size > 0)) {
    return 0;
  }
  return static_cast<std::int32_t>(std::nearbyint(std::fmin(size, Largest)));
}

}  // namespace

std::int32_t DrawingAreaSurface() {
  return Image().surface;
}

float PictureBox::ScaleWidth() const {
  return static_cast<float>(raster::ReadView(hDC()).width);
}

float PictureBox::ScaleHeight() const {
  return static_cast<float>(raster::ReadView(hDC()).height);
}

void PictureBox::SetWidth(float width) const {
  raster::ResizeBitmap(Image().store, WholePixels(width), raster::ReadView(hDC()).height,
                       BackColour);
}

void PictureBox::SetHeight(float height) const {
  raster::ResizeBitmap(Image().store, raster::ReadView(hDC()).width, WholePixels(height),
                       BackColour);
}

std::int32_t PictureBox::hDC() const {
  return Image().surface;
}

void PictureBox::Refresh() const {
  RunPassHook();
  PresentDrawingArea();
  FramePresented();
}
