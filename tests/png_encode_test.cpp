// The PNG writer: its checksums against published values, its files read back chunk by chunk
// by a small inflater of deflate's fixed codes, and one stream as zlib itself reads it.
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

// Deflate's bits, least significant first; its Huffman codes most significant first.
class BitReader {
 public:
  explicit BitReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::uint32_t Get(int width) {
    std::uint32_t value = 0;
    for (int bit = 0; bit < width; ++bit, ++at_) {
      EXPECT_LT(at_ / 8, bytes_.size()) << "the stream ends inside its block";
      const std::uint32_t next = at_ / 8 < bytes_.size() ? bytes_[at_ / 8] >> at_ % 8 & 1 : 0;
      value |= next << bit;
    }
    return value;
  }

  std::uint32_t GetCode(int width) {
    std::uint32_t code = 0;
    for (int bit = 0; bit < width; ++bit) {
      code = code << 1 | Get(1);
    }
    return code;
  }

  std::size_t BytesRead() const { return (at_ + 7) / 8; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

// A symbol of the fixed literal/length code: seven-bit codes 0-0x17 are 256-279, eight-bit
// 0x30-0xBF are 0-143 and 0xC0-0xC7 280-287, nine-bit 0x190-0x1FF are 144-255.
std::uint32_t FixedSymbol(BitReader& in) {
  std::uint32_t code = in.GetCode(7);
  if (code <= 0x17) {
    return 256 + code;
  }
  code = code << 1 | in.Get(1);
  if (code >= 0x30 && code <= 0xBF) {
    return code - 0x30;
  }
  if (code >= 0xC0 && code <= 0xC7) {
    return 280 + code - 0xC0;
  }
  return 144 + (code << 1 | in.Get(1)) - 0x190;
}

// Lengths of codes 257-285 and distances of codes 0-29, counted from their extra bits as the
// format defines them: each code's base follows the last code's whole range.
std::uint32_t ReadLength(BitReader& in, std::uint32_t symbol) {
  const std::uint32_t code = symbol - 257;
  if (code == 28) {
    return 258;
  }
  std::uint32_t base = 3;
  for (std::uint32_t before = 0; before < code; ++before) {
    base += 1u << (before < 8 ? 0 : (before - 4) / 4);
  }
  return base + in.Get(code < 8 ? 0 : static_cast<int>((code - 4) / 4));
}

std::uint32_t ReadDistance(BitReader& in) {
  const std::uint32_t code = in.GetCode(5);
  std::uint32_t base = 1;
  for (std::uint32_t before = 0; before < code; ++before) {
    base += 1u << (before < 4 ? 0 : (before - 2) / 2);
  }
  return base + in.Get(code < 4 ? 0 : static_cast<int>((code - 2) / 2));
}

// The bytes of a zlib stream of one fixed-code block, checked against its Adler-32.
std::vector<std::uint8_t> Inflated(const std::vector<std::uint8_t>& zlib) {
  EXPECT_EQ((zlib[0] << 8 | zlib[1]) % 31, 0) << "zlib header check bits";
  BitReader in{std::span(zlib).subspan(2)};
  EXPECT_EQ(in.Get(1), 1u) << "one block, the last";
  EXPECT_EQ(in.Get(2), 1u) << "fixed codes";
  std::vector<std::uint8_t> bytes;
  for (std::uint32_t symbol = FixedSymbol(in); symbol != 256 && !::testing::Test::HasFailure();
       symbol = FixedSymbol(in)) {
    if (symbol < 256) {
      bytes.push_back(static_cast<std::uint8_t>(symbol));
      continue;
    }
    const std::uint32_t length = ReadLength(in, symbol);
    const std::uint32_t distance = ReadDistance(in);
    EXPECT_GE(length, 3u);
    EXPECT_LE(distance, std::min<std::size_t>(bytes.size(), 32768)) << "a match before the start";
    for (std::uint32_t i = 0; i < length && distance <= bytes.size(); ++i) {
      bytes.push_back(bytes[bytes.size() - distance]);
    }
  }
  const std::size_t end = 2 + in.BytesRead();
  EXPECT_EQ(end + 4, zlib.size());
  if (end + 4 <= zlib.size()) {
    EXPECT_EQ(png::Adler32(bytes), BigEndian32(zlib, end));
  }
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

// Noise, which deflate cannot shorten, and a picture enlarged 16 times, as the icons are,
// whose repeats of the pixel before and of the row above make it small.
png::RgbaImage Noise(std::int32_t width, std::int32_t height) {
  png::RgbaImage image{.width = width, .height = height, .pixels = {}};
  for (std::int32_t i = 0; i < width * height; ++i) {
    image.pixels.push_back(0x01020304u * static_cast<std::uint32_t>(i + 1));
  }
  return image;
}

png::RgbaImage Enlarged(std::int32_t side) {
  png::RgbaImage image{.width = side, .height = side, .pixels = {}};
  for (std::int32_t y = 0; y < side; ++y) {
    for (std::int32_t x = 0; x < side; ++x) {
      const auto block = static_cast<std::uint32_t>(x / 16 * 7 + y / 16 * 13);
      image.pixels.push_back(block % 5 == 0 ? 0 : 0xFF000000u | block * 0x030507u);
    }
  }
  return image;
}

// The image's file: its chunks, its header, and its rows unfiltered, pixel for pixel. Returns
// the size of the compressed stream.
std::size_t ExpectReadsBack(const png::RgbaImage& image) {
  const std::string name = std::to_string(image.width) + " x " + std::to_string(image.height);
  const std::vector<Chunk> chunks = Chunks(png::Encode(image));
  EXPECT_EQ(chunks.size(), 3u) << name;
  if (chunks.size() != 3) {
    return 0;
  }
  EXPECT_EQ(chunks[0].type, "IHDR");
  EXPECT_EQ(BigEndian32(chunks[0].data, 0), static_cast<std::uint32_t>(image.width));
  EXPECT_EQ(BigEndian32(chunks[0].data, 4), static_cast<std::uint32_t>(image.height));
  EXPECT_EQ(std::vector<std::uint8_t>(chunks[0].data.begin() + 8, chunks[0].data.end()),
            (std::vector<std::uint8_t>{8, 6, 0, 0, 0}));
  EXPECT_EQ(chunks[1].type, "IDAT");
  EXPECT_EQ(chunks[2].type, "IEND");
  EXPECT_TRUE(chunks[2].data.empty());

  const std::vector<std::uint8_t> rows = Inflated(chunks[1].data);
  const std::size_t rowBytes = 1 + 4 * static_cast<std::size_t>(image.width);
  EXPECT_EQ(rows.size(), rowBytes * image.height) << name;
  for (std::size_t y = 0; y < static_cast<std::size_t>(image.height); ++y) {
    if (rows.size() < (y + 1) * rowBytes || rows[y * rowBytes] != 0) {
      ADD_FAILURE() << name << ": row " << y << " missing or filtered";
      break;
    }
    for (std::size_t x = 0; x < static_cast<std::size_t>(image.width); ++x) {
      const std::uint32_t argb = image.pixels[y * image.width + x];
      if (BigEndian32(rows, y * rowBytes + 1 + 4 * x) != (argb << 8 | argb >> 24)) {
        ADD_FAILURE() << name << ": pixel " << x << ", " << y;
        return chunks[1].data.size();
      }
    }
  }
  return chunks[1].data.size();
}

TEST(PngEncodeTest, ImagesReadBackRowByRow) {
  struct Case {
    png::RgbaImage image;
    double mostBytesPerPixel;  // of the compressed stream
  };
  for (const Case& test : {Case{Noise(1, 1), 20.0}, Case{Noise(3, 2), 6.0},
                           Case{Noise(200, 100), 4.5}, Case{Enlarged(512), 0.1}}) {
    EXPECT_LE(static_cast<double>(ExpectReadsBack(test.image)),
              test.mostBytesPerPixel * static_cast<double>(test.image.pixels.size()))
        << test.image.width << " x " << test.image.height;
  }
}

// Two equal rows of noise: the second is one match of the row's length at the row's
// distance, so row widths from 1 to 300, and those either side of each larger distance
// code's first distance, use every length code and every distance code from 5 up, where a
// wrong base or count of extra bits in the writer's tables would show. Rows of 8,192 pixels
// lie beyond deflate's 32 KiB window and must be written without the row above.
TEST(PngEncodeTest, EveryLengthAndDistanceCodeReadsBack) {
  std::vector<std::int32_t> widths;
  for (std::int32_t width = 1; width <= 300; ++width) {
    widths.push_back(width);
  }
  for (const std::int32_t firstDistance :
       {1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32769}) {
    widths.push_back((firstDistance - 1) / 4 - 1);
    widths.push_back((firstDistance - 1) / 4);
  }
  for (const std::int32_t width : widths) {
    png::RgbaImage image{.width = width, .height = 2, .pixels = {}};
    for (std::int32_t i = 0; i < 2 * width; ++i) {
      image.pixels.push_back(static_cast<std::uint32_t>(i % width) * 2654435761u);
    }
    ExpectReadsBack(image);
    if (::testing::Test::HasFailure()) {
      break;
    }
  }
}

// The stream of a small image whose second pixel repeats the first, byte for byte as zlib
// (Python's zlib.decompress) reads it back into the rows 00 336699FF 336699FF and
// 00 00000000 336699FF, so the inflater above cannot share a mistake with the writer.
TEST(PngEncodeTest, StreamIsTheOneZlibReads) {
  const std::vector<Chunk> chunks = Chunks(png::Encode(
      {.width = 2, .height = 2, .pixels = {0xFF336699u, 0xFF336699u, 0u, 0xFF336699u}}));
  ASSERT_EQ(chunks.size(), 3u);
  EXPECT_EQ(chunks[1].data, (std::vector<std::uint8_t>{0x78, 0x01, 0x63, 0x30, 0x4e, 0x9b, 0xf9,
                                                       0x1f, 0x84, 0x19, 0x18, 0x18, 0x18, 0x18,
                                                       0x40, 0x0c, 0x00, 0x3c, 0xd5, 0x06, 0x94}));
}

TEST(PngEncodeTest, RefusesPixelsThatDoNotFitTheSize) {
  EXPECT_THROW(png::Encode({.width = 2, .height = 2, .pixels = {1, 2, 3}}), std::invalid_argument);
  EXPECT_THROW(png::Encode({.width = 0, .height = 0, .pixels = {}}), std::invalid_argument);
}

}  // namespace
