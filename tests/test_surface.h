// A surface with its own store for raster tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "raster.h"

// Every pixel of a surface, row by row.
inline std::vector<std::uint32_t> SurfacePixels(std::int32_t hdc) {
  const raster::ReadOnlyView v = raster::ReadView(hdc);
  std::vector<std::uint32_t> all;
  for (std::int32_t y = 0; y < v.height; ++y) {
    all.insert(all.end(), v.pixels + y * v.pitch, v.pixels + y * v.pitch + v.width);
  }
  return all;
}

// A surface with its own store, released at the end of the test.
class TestSurface {
 public:
  // Cleared to black.
  TestSurface(std::int32_t width, std::int32_t height) : hdc_(CreateCompatibleDC(0)) {
    SelectObject(hdc_, CreateCompatibleBitmap(hdc_, width, height));
  }
  // Filled with the pattern of the seed from the start, so the store is never written
  // through View and takes part in change tracking.
  TestSurface(std::int32_t width, std::int32_t height, std::uint32_t seed)
      : hdc_(CreateCompatibleDC(0)) {
    SelectObject(hdc_, raster::CreateBitmapFrom(width, height, Pattern(seed, width * height)));
  }
  ~TestSurface() { DeleteDC(hdc_); }
  TestSurface(const TestSurface&) = delete;
  TestSurface& operator=(const TestSurface&) = delete;

  std::int32_t hdc() const { return hdc_; }
  // For writing: from then on the store takes no part in change tracking.
  raster::PixelView view() const { return raster::View(hdc_); }
  std::uint32_t& at(std::int32_t x, std::int32_t y) const {
    return view().pixels[y * view().pitch + x];
  }
  std::vector<std::uint32_t> pixels() const { return SurfacePixels(hdc_); }
  // Every pixel a different, recognisable value.
  void FillPattern(std::uint32_t seed) const {
    const auto v = view();
    const auto pattern = Pattern(seed, v.width * v.height);
    for (std::int32_t y = 0; y < v.height; ++y) {
      std::copy_n(pattern.begin() + y * v.width, v.width, v.pixels + y * v.pitch);
    }
  }

 private:
  static std::vector<std::uint32_t> Pattern(std::uint32_t seed, std::int32_t count) {
    std::mt19937 random(seed);
    std::vector<std::uint32_t> pattern(static_cast<std::size_t>(count));
    for (std::uint32_t& pixel : pattern) {
      pixel = random() & 0x00FFFFFF;
    }
    return pattern;
  }

  std::int32_t hdc_;
};
