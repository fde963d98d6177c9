// Writes the one BMP variant every reader accepts: 24-bit BGR rows, bottom row first, each
// row padded to a multiple of 4 bytes, behind a 14-byte file header and a 40-byte info header.
#include "bmp.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace bmp {
namespace {

constexpr std::uint32_t FileHeaderSize = 14;
constexpr std::uint32_t InfoHeaderSize = 40;
constexpr std::uint32_t PixelOffset = FileHeaderSize + InfoHeaderSize;
constexpr std::uint16_t BitsPerPixel = 24;
constexpr std::int32_t PixelsPerMetre = 2835;  // 72 dots per inch

// Little-endian writes onto the end of the file.
class Writer {
 public:
  explicit Writer(std::size_t capacity) { bytes_.reserve(capacity); }

  void U8(std::uint8_t value) { bytes_.push_back(value); }
  void U16(std::uint16_t value) {
    U8(static_cast<std::uint8_t>(value));
    U8(static_cast<std::uint8_t>(value >> 8));
  }
  void U32(std::uint32_t value) {
    U16(static_cast<std::uint16_t>(value));
    U16(static_cast<std::uint16_t>(value >> 16));
  }
  void I32(std::int32_t value) { U32(static_cast<std::uint32_t>(value)); }

  std::vector<std::uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// Refuses what no reader could take back: an empty or oversized picture, or one whose pixel
// list does not match its size. Within MaxSide every size below fits in 32 bits.
void CheckEncodable(const Image& image) {
  if (image.width < 1 || image.height < 1 || image.width > MaxSide || image.height > MaxSide) {
    throw std::invalid_argument("cannot encode a " + std::to_string(image.width) + " x " +
                                std::to_string(image.height) + " picture: each side must be 1 to " +
                                std::to_string(MaxSide));
  }
  const auto expected =
      static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
  if (image.pixels.size() != expected) {
    throw std::invalid_argument("cannot encode a " + std::to_string(image.width) + " x " +
                                std::to_string(image.height) + " picture from " +
                                std::to_string(image.pixels.size()) + " pixels");
  }
}

}  // namespace

std::vector<std::uint8_t> Encode24(const Image& image) {
  CheckEncodable(image);
  const auto width = static_cast<std::uint32_t>(image.width);
  const auto height = static_cast<std::uint32_t>(image.height);
  const std::uint32_t rowBytes = (width * 3 + 3) / 4 * 4;
  const std::uint32_t pixelBytes = rowBytes * height;
  const std::uint32_t fileSize = PixelOffset + pixelBytes;

  Writer out(fileSize);
  out.U8('B');
  out.U8('M');
  out.U32(fileSize);
  out.U32(0);  // two reserved words
  out.U32(PixelOffset);

  out.U32(InfoHeaderSize);
  out.I32(image.width);
  out.I32(image.height);  // positive: bottom row first
  out.U16(1);             // colour planes
  out.U16(BitsPerPixel);
  out.U32(0);  // no compression
  out.U32(pixelBytes);
  out.I32(PixelsPerMetre);
  out.I32(PixelsPerMetre);
  out.U32(0);  // no palette
  out.U32(0);  // every colour matters

  for (std::uint32_t row = height; row-- > 0;) {
    for (std::uint32_t column = 0; column < width; ++column) {
      const std::uint32_t pixel = image.pixels[static_cast<std::size_t>(row) * width + column];
      out.U8(static_cast<std::uint8_t>(pixel));        // blue
      out.U8(static_cast<std::uint8_t>(pixel >> 8));   // green
      out.U8(static_cast<std::uint8_t>(pixel >> 16));  // red
    }
    for (std::uint32_t pad = width * 3; pad < rowBytes; ++pad) {
      out.U8(0);
    }
  }
  return out.Take();
}

}  // namespace bmp
