#include "x11_pixel_format.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

namespace x11_present {

namespace {

constexpr int ChannelBits = 8;

// `value`'s 8 bits as `bits` bits: repeated from the top to widen, the top ones to narrow.
std::uint32_t Resized(std::uint32_t value, int bits) {
  if (bits <= ChannelBits) {
    return value >> (ChannelBits - bits);
  }
  std::uint32_t wide = 0;
  for (int filled = 0; filled < bits; filled += ChannelBits) {
    wide = (wide << ChannelBits) | value;
  }
  const int surplus = (bits + ChannelBits - 1) / ChannelBits * ChannelBits - bits;
  return wide >> surplus;
}

struct PixmapFormatsFreer {
  void operator()(XPixmapFormatValues* formats) const { XFree(formats); }
};

int BitsPerPixel(Display* display, int depth) {
  int count = 0;
  const std::unique_ptr<XPixmapFormatValues, PixmapFormatsFreer> formats(
      XListPixmapFormats(display, &count));
  for (int i = 0; formats && i < count; ++i) {
    if (formats.get()[i].depth == depth) {
      return formats.get()[i].bits_per_pixel;
    }
  }
  return 0;
}

}  // namespace

bool HoldsGameWords(const Visual& visual) {
  return visual.red_mask == 0xFF0000 && visual.green_mask == 0xFF00 && visual.blue_mask == 0xFF;
}

bool Converts(Display* display, const XWindowAttributes& window) {
  const Visual& visual = *window.visual;
  // SDL prefers DirectColor where the screen has it, and gives it a colormap of straight ramps.
  return (visual.c_class == TrueColor || visual.c_class == DirectColor) && visual.red_mask != 0 &&
         visual.green_mask != 0 && visual.blue_mask != 0 &&
         BitsPerPixel(display, window.depth) == 32;
}

PixelFormat::PixelFormat(const Visual& visual, int scale) : scale_(scale) {
  const std::array<unsigned long, 3> masks{visual.red_mask, visual.green_mask, visual.blue_mask};
  for (std::size_t channel = 0; channel < masks.size(); ++channel) {
    const auto mask = static_cast<std::uint32_t>(masks[channel]);
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    for (std::uint32_t value = 0; value < 256; ++value) {
      channels_[channel][value] = (Resized(value, bits) << shift) & mask;
    }
  }
}

void PixelFormat::Convert(const raster::ReadOnlyView& view, XImage& image) const {
  const auto& [red, green, blue] = channels_;
  const auto rowBytes = static_cast<std::size_t>(view.width * scale_) * sizeof(std::uint32_t);
  for (int y = 0; y < view.height; ++y) {
    const std::uint32_t* from = view.pixels + y * view.pitch;
    char* const first = image.data + std::ptrdiff_t{y} * scale_ * image.bytes_per_line;
    auto* to = reinterpret_cast<std::uint32_t*>(first);
    for (int x = 0; x < view.width; ++x) {
      const std::uint32_t word = from[x];
      const std::uint32_t pixel =
          red[(word >> 16) & 0xFF] | green[(word >> 8) & 0xFF] | blue[word & 0xFF];
      if (scale_ == 1) {
        to[x] = pixel;
      } else {
        std::fill_n(to + std::ptrdiff_t{x} * scale_, scale_, pixel);
      }
    }
    for (int copy = 1; copy < scale_; ++copy) {
      std::memcpy(first + std::ptrdiff_t{copy} * image.bytes_per_line, first, rowBytes);
    }
  }
}

}  // namespace x11_present
