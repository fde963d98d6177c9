// The PNG writer: its checksums against published values, and its files read back by a small
// reader of the same stored-block form, chunk by chunk.
#include "png_encode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::vector<std::uint8_t> Bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

std::uint32_t BigEndian32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
         std::uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

struct Chunk {
  std::string type;
  std::vector<std::uint8_t> data;
};

// The file's chunks, each checked against its CRC.
std::vector<Chunk> Chunks(const std::vector<std::uint8_t>& file) {
  const std::vector<std::uint8_t> signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  EXPECT_TRUE(std::equal(signature.begin(), signature.end(), file.begin()));
  std::vector<Chunk> chunks;
  for (std::size_t at = signature.size(); at + 12 <= file.size();) {
    const std::uint32_t length = BigEndian32(file, at);
    const auto typeAndData = std::span(file).subspan(at + 4, 4 + length);
    EXPECT_EQ(png::Crc32(typeAndData), BigEndian32(file, at + 8 + length));
    chunks.push_back({std::string(typeAndData.begin(), typeAndData.begin() + 4),
                      {typeAndData.begin() + 4, typeAndData.end()}});
    at += 12 + length;
  }
  return chunks;
}

// The bytes of a zlib stream of stored blocks, checked against its Adler-32; the lengths of
// its blocks go to `blocks`.
std::vector<std::uint8_t> Unstored(const std::vector<std::uint8_t>& zlib,
                                   std::vector<std::size_t>& blocks) {
  EXPECT_EQ((zlib[0] << 8 | zlib[1]) % 31, 0) << "zlib header check bits";
  std::vector<std::uint8_t> bytes;
  std::size_t at = 2;
  bool last = false;
  while (!last) {
    last = (zlib[at] & 1) != 0;
    EXPECT_EQ(zlib[at] & 6, 0) << "stored block";
    const std::size_t length = zlib[at + 1] | zlib[at + 2] << 8;
    EXPECT_EQ(length ^ (zlib[at + 3] | zlib[at + 4] << 8), 0xFFFFu);
    bytes.insert(bytes.end(), zlib.begin() + static_cast<std::ptrdiff_t>(at + 5),
                 zlib.begin() + static_cast<std::ptrdiff_t>(at + 5 + length));
    blocks.push_back(length);
    at += 5 + length;
  }
  EXPECT_EQ(png::Adler32(bytes), BigEndian32(zlib, at));
  EXPECT_EQ(at + 4, zlib.size());
  return bytes;
}

TEST(PngEncodeTest, ChecksumsMatchPublishedValues) {
  EXPECT_EQ(png::Crc32(Bytes("123456789")), 0xCBF43926u);
  EXPECT_EQ(png::Crc32(Bytes("IEND")), 0xAE426082u);
  EXPECT_EQ(png::Crc32({}), 0u);
  EXPECT_EQ(png::Adler32(Bytes("Wikipedia")), 0x11E60398u);
  EXPECT_EQ(png::Adler32({}), 1u);
  // Past 5,552 bytes the sums would overflow without their modulus.
  EXPECT_EQ(png::Adler32(std::vector<std::uint8_t>(100000, 0xFF)), 0x149A302Cu);
}

TEST(PngEncodeTest, ImagesReadBackRowByRow) {
  struct Case {
    std::int32_t width;
    std::int32_t height;
    std::vector<std::size_t> blocks;  // stored blocks' lengths
  };
  for (const Case& test : {Case{1, 1, {5}}, Case{3, 2, {26}}, Case{200, 100, {65535, 14565}}}) {
    png::RgbaImage image{.width = test.width, .height = test.height, .pixels = {}};
    for (std::int32_t i = 0; i < test.width * test.height; ++i) {
      image.pixels.push_back(0x01020304u * static_cast<std::uint32_t>(i + 1));
    }
    const std::vector<Chunk> chunks = Chunks(png::Encode(image));
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].type, "IHDR");
    EXPECT_EQ(BigEndian32(chunks[0].data, 0), static_cast<std::uint32_t>(test.width));
    EXPECT_EQ(BigEndian32(chunks[0].data, 4), static_cast<std::uint32_t>(test.height));
    EXPECT_EQ(std::vector<std::uint8_t>(chunks[0].data.begin() + 8, chunks[0].data.end()),
              (std::vector<std::uint8_t>{8, 6, 0, 0, 0}));
    EXPECT_EQ(chunks[1].type, "IDAT");
    EXPECT_EQ(chunks[2].type, "IEND");
    EXPECT_TRUE(chunks[2].data.empty());

    std::vector<std::size_t> blocks;
    const std::vector<std::uint8_t> rows = Unstored(chunks[1].data, blocks);
    EXPECT_EQ(blocks, test.blocks);
    const std::size_t rowBytes = 1 + 4 * static_cast<std::size_t>(test.width);
    ASSERT_EQ(rows.size(), rowBytes * test.height);
    for (std::int32_t y = 0; y < test.height; ++y) {
      EXPECT_EQ(rows[y * rowBytes], 0) << "filter of row " << y;
      for (std::int32_t x = 0; x < test.width; ++x) {
        const std::uint32_t argb = image.pixels[static_cast<std::size_t>(y * test.width + x)];
        const std::size_t at = y * rowBytes + 1 + 4 * static_cast<std::size_t>(x);
        const std::uint32_t rgba = BigEndian32(rows, at);
        EXPECT_EQ(rgba, argb << 8 | argb >> 24) << x << ", " << y;
      }
    }
  }
}

TEST(PngEncodeTest, RefusesPixelsThatDoNotFitTheSize) {
  EXPECT_THROW(png::Encode({.width = 2, .height = 2, .pixels = {1, 2, 3}}), std::invalid_argument);
  EXPECT_THROW(png::Encode({.width = 0, .height = 0, .pixels = {}}), std::invalid_argument);
}

}  // namespace
