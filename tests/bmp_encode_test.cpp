#include "bmp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

TEST(BmpEncode, ThreeByTwoFileIsExact) {
  const bmp::Image image{3, 2, {0x112233, 0x445566, 0x778899, 0xAABBCC, 0xDDEEFF, 0x010203}};
  // clang-format off
  const std::vector<std::uint8_t> expected = {
      'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // file header: size, reserved, offset
      40, 0, 0, 0,                                     // info header size
      3, 0, 0, 0, 2, 0, 0, 0,                          // width, height (bottom-up)
      1, 0, 24, 0,                                     // planes, bits per pixel
      0, 0, 0, 0, 24, 0, 0, 0,                         // no compression, pixel bytes
      0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0,              // 72 dots per inch
      0, 0, 0, 0, 0, 0, 0, 0,                          // no palette
      0xCC, 0xBB, 0xAA, 0xFF, 0xEE, 0xDD, 0x03, 0x02, 0x01, 0, 0, 0,  // bottom row, padded
      0x33, 0x22, 0x11, 0x66, 0x55, 0x44, 0x99, 0x88, 0x77, 0, 0, 0,  // top row, padded
  };
  // clang-format on
  EXPECT_EQ(bmp::Encode24(image), expected);
}

struct SizeCase {
  std::int32_t width;
  std::int32_t height;
  std::size_t fileSize;  // 54 header bytes and rows of 3 bytes a pixel padded to 4
};

class BmpEncodeSize : public testing::TestWithParam<SizeCase> {};

TEST_P(BmpEncodeSize, RowsArePaddedToFourBytes) {
  const SizeCase size = GetParam();
  const bmp::Image image{
      size.width, size.height,
      std::vector<std::uint32_t>(static_cast<std::size_t>(size.width) * size.height, 0xFFFFFF)};
  const std::vector<std::uint8_t> file = bmp::Encode24(image);
  ASSERT_EQ(file.size(), size.fileSize);
  const std::size_t rowBytes = (size.fileSize - 54) / size.height;
  for (std::size_t offset = 54; offset < file.size(); ++offset) {
    const bool isPadding = (offset - 54) % rowBytes >= static_cast<std::size_t>(size.width) * 3;
    EXPECT_EQ(file[offset], isPadding ? 0 : 0xFF) << "byte " << offset;
  }
}

INSTANTIATE_TEST_SUITE_P(Widths, BmpEncodeSize,
                         testing::Values(SizeCase{1, 1, 58}, SizeCase{2, 3, 78}, SizeCase{3, 1, 66},
                                         SizeCase{4, 2, 78}, SizeCase{5, 2, 86},
                                         SizeCase{32, 32, 3126}));

TEST(BmpEncode, RefusesPicturesNoReaderCouldTakeBack) {
  const std::vector<bmp::Image> refused = {
      {0, 1, {}},        {1, 0, {}},
      {-1, -1, {0}},     {bmp::MaxSide + 1, 1, std::vector<std::uint32_t>(bmp::MaxSide + 1)},
      {2, 2, {0, 0, 0}}, {1, 1, {0, 0}},
  };
  for (const bmp::Image& image : refused) {
    EXPECT_THROW(bmp::Encode24(image), std::invalid_argument)
        << image.width << " x " << image.height << " with " << image.pixels.size() << " pixels";
  }
}

// Every row padding (0 to 3 bytes) and distinct values in every channel of every pixel.
TEST(BmpEncode, DecodesBackToTheSamePicture) {
  for (const auto& [width, height] : {std::pair{1, 1}, {2, 3}, {3, 2}, {4, 1}, {5, 4}, {7, 7}}) {
    bmp::Image image{width, height, {}};
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(width * height); ++i) {
      image.pixels.push_back((i * 0x3B1F27u + 0x10E0A5u) & 0xFFFFFFu);
    }
    const bmp::Image decoded = bmp::Decode(bmp::Encode24(image));
    EXPECT_EQ(decoded.width, width);
    EXPECT_EQ(decoded.height, height);
    EXPECT_EQ(decoded.pixels, image.pixels) << width << " x " << height;
  }
}

}  // namespace
