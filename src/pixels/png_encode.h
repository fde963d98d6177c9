// PNG files of pixels with transparency: 8-bit RGBA, compressed with deflate's fixed codes,
// enough for pictures of flat colours and little code. Pure code.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace png {

// Pixels 0xAARRGGBB (alpha 0 transparent, 255 opaque), rows top first, `width` a row.
struct RgbaImage {
  std::int32_t width = 0;  // at least 1
  std::int32_t height = 0;
  std::vector<std::uint32_t> pixels;  // width * height
};

// A PNG file of the image: IHDR, one IDAT, IEND.
std::vector<std::uint8_t> Encode(const RgbaImage& image);

// The checksums the format asks for: CRC-32 (ISO 3309) of each chunk, Adler-32 of the
// zlib stream.
std::uint32_t Crc32(std::span<const std::uint8_t> bytes);
std::uint32_t Adler32(std::span<const std::uint8_t> bytes);

}  // namespace png
