// Windows BMP files to and from pixels. Pure code over byte buffers: no I/O, no platform.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace bmp {

// A decoded picture: rows top first, each pixel 0x00RRGGBB (the top byte always 0).
struct Image {
  std::int32_t width = 0;             // pixels in a row, at least 1
  std::int32_t height = 0;            // rows, at least 1
  std::vector<std::uint32_t> pixels;  // width * height pixels
};

// The largest side a file may declare; larger files are refused before any allocation.
inline constexpr std::int32_t MaxSide = 16384;

// Why a file could not be decoded, in words a user can act on.
class DecodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Decodes every common variant: core (OS/2), info, V4 and V5 headers; 1, 2, 4 and 8-bit
// palettes; 16, 24 and 32-bit pixels with default or bit-field masks; RLE4 and RLE8;
// bottom-up and top-down rows. Ignores the informational fields (file size, image size,
// densities), as mainstream readers do. Throws DecodeError for anything it cannot decode without
// guessing, and never reads outside data.
Image Decode(std::span<const std::uint8_t> data);

// A 24-bit bottom-up BMP file of the image.
std::vector<std::uint8_t> Encode24(const Image& image);

}  // namespace bmp
