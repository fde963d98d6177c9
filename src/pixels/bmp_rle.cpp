// RLE4 and RLE8 pixel data. Every command is checked against the row and the image before it
// writes, so a corrupt stream is refused instead of wrapping or writing outside the image.
// A row may run on into its padding, up to the next 32-bit boundary as an uncompressed row
// would be stored: some writers (ImageMagick 6) compress the padding bytes with the pixels.
// What lands there is dropped.
#include "bmp_internal.h"

#include <cstddef>
#include <string>

namespace bmp::internal {
namespace {

// Second byte of a command whose first byte is 0.
constexpr std::uint8_t EndOfLine = 0;
constexpr std::uint8_t EndOfBitmap = 1;
constexpr std::uint8_t Delta = 2;

class RleDecoder {
 public:
  RleDecoder(std::span<const std::uint8_t> stream, RleKind kind,
             std::span<const std::uint32_t> palette, Image& image)
      : stream_(stream),
        kind_(kind),
        palette_(palette),
        image_(image),
        padded_width_(PaddedWidth(image.width, kind)) {}

  void Run() {
    while (true) {
      if (stream_.size() - next_ < 2) {
        if (AllRowsWritten()) {
          return;  // the end-of-bitmap marker is a formality after the last pixel
        }
        throw DecodeError("compressed pixel data ends before the end-of-bitmap marker");
      }
      const std::uint8_t count = stream_[next_];
      const std::uint8_t value = stream_[next_ + 1];
      next_ += 2;
      if (count > 0) {
        WriteRepeatedRun(count, value);
      } else if (value == EndOfLine) {
        x_ = 0;
        ++y_;
      } else if (value == EndOfBitmap) {
        return;
      } else if (value == Delta) {
        MoveBy();
      } else {
        WriteLiteralRun(value);
      }
    }
  }

 private:
  static std::int64_t PaddedWidth(std::int64_t width, RleKind kind) {
    const std::int64_t perWord = kind == RleKind::EightBit ? 4 : 8;
    return (width + perWord - 1) / perWord * perWord;
  }

  // `count` pixels of one index (RLE8) or of two alternating indices (RLE4).
  void WriteRepeatedRun(std::int64_t count, std::uint8_t value) {
    CheckRunFits(count);
    for (std::int64_t i = 0; i < count; ++i) {
      const bool highNibble = i % 2 == 0;
      Put(kind_ == RleKind::EightBit ? value : highNibble ? value >> 4 : value & 0x0F);
    }
  }

  // `count` indices stored as they are, padded to a 16-bit boundary.
  void WriteLiteralRun(std::int64_t count) {
    CheckRunFits(count);
    const std::size_t bytes = kind_ == RleKind::EightBit ? count : (count + 1) / 2;
    const std::size_t padded = bytes + bytes % 2;
    if (stream_.size() - next_ < padded) {
      throw DecodeError("compressed pixel data ends inside a run of pixels");
    }
    for (std::int64_t i = 0; i < count; ++i) {
      if (kind_ == RleKind::EightBit) {
        Put(stream_[next_ + i]);
      } else {
        const std::uint8_t pair = stream_[next_ + i / 2];
        Put(i % 2 == 0 ? pair >> 4 : pair & 0x0F);
      }
    }
    next_ += padded;
  }

  void MoveBy() {
    if (stream_.size() - next_ < 2) {
      throw DecodeError("compressed pixel data ends inside a delta");
    }
    x_ += stream_[next_];
    y_ += stream_[next_ + 1];
    next_ += 2;
    if (x_ > padded_width_ || y_ > image_.height) {
      throw DecodeError("a delta moves past the edge of the image");
    }
  }

  bool AllRowsWritten() const {
    return y_ >= image_.height || (y_ == image_.height - 1 && x_ >= image_.width);
  }

  void CheckRunFits(std::int64_t count) const {
    if (y_ >= image_.height) {
      throw DecodeError("a run of pixels goes past the last row");
    }
    if (x_ + count > padded_width_) {
      throw DecodeError("a run of pixels goes past the end of row " + std::to_string(y_) +
                        " (counted from the bottom)");
    }
  }

  // An index in the row's padding is no pixel: it is dropped unread.
  void Put(std::uint32_t index) {
    if (x_ < image_.width) {
      const std::int64_t row = image_.height - 1 - y_;
      image_.pixels[row * image_.width + x_] = PaletteColour(palette_, index);
    }
    ++x_;
  }

  std::span<const std::uint8_t> stream_;
  RleKind kind_;
  std::span<const std::uint32_t> palette_;
  Image& image_;
  std::int64_t padded_width_;  // pixels in a row with its padding to 32 bits
  std::size_t next_ = 0;       // offset of the next unread byte of the stream
  std::int64_t x_ = 0;         // column of the next pixel
  std::int64_t y_ = 0;         // row of the next pixel, 0 at the bottom
};

}  // namespace

void DecodeRle(std::span<const std::uint8_t> stream, RleKind kind,
               std::span<const std::uint32_t> palette, Image& image) {
  RleDecoder(stream, kind, palette, image).Run();
}

}  // namespace bmp::internal
