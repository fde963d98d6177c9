// A PNG is the signature and chunks (length, type, data, CRC of type and data). The pixels go
// row by row, each behind a filter byte of 0 (none), into a zlib stream of one deflate block
// with the fixed Huffman codes.
#include "png_encode.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string_view>

namespace png {
namespace {

constexpr std::array<std::uint8_t, 8> Signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

constexpr std::array<std::uint32_t, 256> CrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < table.size(); ++n) {
    std::uint32_t c = n;
    for (int bit = 0; bit < 8; ++bit) {
      c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    table[n] = c;
  }
  return table;
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {  // big-endian, as PNG is
  for (int shift = 24; shift >= 0; shift -= 8) {
    out.push_back(static_cast<std::uint8_t>(value >> shift));
  }
}

void PutChunk(std::vector<std::uint8_t>& out, std::string_view type,
              std::span<const std::uint8_t> data) {
  PutU32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t typeAt = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  PutU32(out, Crc32(std::span(out).subspan(typeAt)));
}

// A row's bytes after the filter stage: its filter byte, then R, G, B, A for each pixel.
std::size_t RowBytes(const RgbaImage& image) {
  return 1 + 4 * static_cast<std::size_t>(image.width);
}

// The rows as the filter stage leaves them: each row's first byte 0, then R, G, B, A.
std::vector<std::uint8_t> FilteredRows(const RgbaImage& image) {
  std::vector<std::uint8_t> rows;
  rows.reserve(static_cast<std::size_t>(image.height) * RowBytes(image));
  for (std::int32_t y = 0; y < image.height; ++y) {
    rows.push_back(0);
    for (std::int32_t x = 0; x < image.width; ++x) {
      const std::uint32_t argb = image.pixels[static_cast<std::size_t>(y) * image.width + x];
      for (const int shift : {16, 8, 0, 24}) {
        rows.push_back(static_cast<std::uint8_t>(argb >> shift));
      }
    }
  }
  return rows;
}

// Deflate's bits go least significant first; its Huffman codes most significant first.
class BitWriter {
 public:
  explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}

  void Put(std::uint32_t value, int width) {
    pending_ |= std::uint64_t{value} << pendingBits_;
    pendingBits_ += width;
    while (pendingBits_ >= 8) {
      out_.push_back(static_cast<std::uint8_t>(pending_));
      pending_ >>= 8;
      pendingBits_ -= 8;
    }
  }

  void PutCode(std::uint32_t code, int width) {
    std::uint32_t reversed = 0;
    for (int bit = 0; bit < width; ++bit) {
      reversed = reversed << 1 | (code >> bit & 1);
    }
    Put(reversed, width);
  }

  void Flush() { Put(0, (8 - pendingBits_ % 8) % 8); }

 private:
  std::vector<std::uint8_t>& out_;
  std::uint64_t pending_ = 0;
  int pendingBits_ = 0;
};

struct CodeRange {
  std::uint16_t base;  // the smallest length or distance the code stands for
  std::uint8_t extraBits;
};

// Length codes 257 to 285 and distance codes 0 to 29 (RFC 1951, 3.2.5).
constexpr std::array<CodeRange, 29> LengthCodes = {{
    {3, 0},  {4, 0},  {5, 0},  {6, 0},   {7, 0},   {8, 0},   {9, 0},   {10, 0},  {11, 1},  {13, 1},
    {15, 1}, {17, 1}, {19, 2}, {23, 2},  {27, 2},  {31, 2},  {35, 3},  {43, 3},  {51, 3},  {59, 3},
    {67, 4}, {83, 4}, {99, 4}, {115, 4}, {131, 5}, {163, 5}, {195, 5}, {227, 5}, {258, 0},
}};
constexpr std::array<CodeRange, 30> DistanceCodes = {{
    {1, 0},     {2, 0},     {3, 0},     {4, 0},      {5, 1},      {7, 1},
    {9, 2},     {13, 2},    {17, 3},    {25, 3},     {33, 4},     {49, 4},
    {65, 5},    {97, 5},    {129, 6},   {193, 6},    {257, 7},    {385, 7},
    {513, 8},   {769, 8},   {1025, 9},  {1537, 9},   {2049, 10},  {3073, 10},
    {4097, 11}, {6145, 11}, {8193, 12}, {12289, 12}, {16385, 13}, {24577, 13},
}};
constexpr std::size_t MinMatch = 3;
constexpr std::size_t MaxMatch = 258;
constexpr std::size_t Window = 32768;
constexpr std::uint32_t EndOfBlock = 256;

// Literal and length symbols in the fixed code: 0-143 eight bits from 0x30, 144-255 nine
// from 0x190, 256-279 seven from 0, 280-287 eight from 0xC0.
void PutSymbol(BitWriter& bits, std::uint32_t symbol) {
  if (symbol < 144) {
    bits.PutCode(0x30 + symbol, 8);
  } else if (symbol < 256) {
    bits.PutCode(0x190 + symbol - 144, 9);
  } else if (symbol < 280) {
    bits.PutCode(symbol - 256, 7);
  } else {
    bits.PutCode(0xC0 + symbol - 280, 8);
  }
}

// The code whose range holds `value`: the last one whose base is not above it.
template <std::size_t N>
std::size_t CodeOf(const std::array<CodeRange, N>& codes, std::size_t value) {
  std::size_t code = N - 1;
  while (codes[code].base > value) {
    --code;
  }
  return code;
}

void PutMatch(BitWriter& bits, std::size_t length, std::size_t distance) {
  const std::size_t lengthCode = CodeOf(LengthCodes, length);
  PutSymbol(bits, static_cast<std::uint32_t>(257 + lengthCode));
  bits.Put(static_cast<std::uint32_t>(length - LengthCodes[lengthCode].base),
           LengthCodes[lengthCode].extraBits);
  const std::size_t distanceCode = CodeOf(DistanceCodes, distance);
  bits.PutCode(static_cast<std::uint32_t>(distanceCode), 5);
  bits.Put(static_cast<std::uint32_t>(distance - DistanceCodes[distanceCode].base),
           DistanceCodes[distanceCode].extraBits);
}

std::size_t MatchLength(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t distance) {
  if (distance > at || distance > Window) {
    return 0;
  }
  const std::size_t longest = std::min(MaxMatch, bytes.size() - at);
  std::size_t length = 0;
  while (length < longest && bytes[at + length] == bytes[at + length - distance]) {
    ++length;
  }
  return length;
}

// A zlib stream of the bytes: header, one fixed-code deflate block, Adler-32. The only
// repeats looked for are of the pixel before and of the row above, which is how the icons,
// a picture enlarged by whole pixels, repeat themselves.
std::vector<std::uint8_t> Zlib(std::span<const std::uint8_t> bytes, std::size_t rowBytes) {
  std::vector<std::uint8_t> out = {0x78, 0x01};  // deflate, 32 KiB window, check bits
  BitWriter bits(out);
  bits.Put(1, 1);  // BFINAL
  bits.Put(1, 2);  // BTYPE 01, fixed codes
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t length = 0;
    std::size_t distance = 0;
    for (const std::size_t candidate : {std::size_t{4}, rowBytes}) {
      const std::size_t candidateLength = MatchLength(bytes, at, candidate);
      if (candidateLength > length) {
        length = candidateLength;
        distance = candidate;
      }
    }
    if (length >= MinMatch) {
      PutMatch(bits, length, distance);
      at += length;
    } else {
      PutSymbol(bits, bytes[at]);
      ++at;
    }
  }
  PutSymbol(bits, EndOfBlock);
  bits.Flush();
  PutU32(out, Adler32(bytes));
  return out;
}

}  // namespace

std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
  static constexpr std::array<std::uint32_t, 256> Table = CrcTable();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const std::uint8_t byte : bytes) {
    crc = Table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
  }
  return crc ^ 0xFFFFFFFFu;
}

std::uint32_t Adler32(std::span<const std::uint8_t> bytes) {
  constexpr std::uint32_t Modulus = 65521;
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  for (const std::uint8_t byte : bytes) {
    a = (a + byte) % Modulus;
    b = (b + a) % Modulus;
  }
  return b << 16 | a;
}

std::vector<std::uint8_t> Encode(const RgbaImage& image) {
  if (image.width < 1 || image.height < 1 ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * image.height) {
    throw std::invalid_argument("png::Encode: the pixels do not fill a width x height image");
  }
  std::vector<std::uint8_t> header;
  PutU32(header, static_cast<std::uint32_t>(image.width));
  PutU32(header, static_cast<std::uint32_t>(image.height));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, filters, no interlace

  std::vector<std::uint8_t> out(Signature.begin(), Signature.end());
  PutChunk(out, "IHDR", header);
  PutChunk(out, "IDAT", Zlib(FilteredRows(image), RowBytes(image)));
  PutChunk(out, "IEND", {});
  return out;
}

}  // namespace png
