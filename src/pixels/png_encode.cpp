// A PNG is the signature and chunks (length, type, data, CRC of type and data). The pixels go
// row by row, each behind a filter byte of 0 (none), into a zlib stream of stored deflate
// blocks of at most 65,535 bytes.
#include "png_encode.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string_view>

namespace png {
namespace {

constexpr std::array<std::uint8_t, 8> Signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t MaxStoredBlock = 65535;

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

// The rows as the filter stage leaves them: each row's first byte 0, then R, G, B, A.
std::vector<std::uint8_t> FilteredRows(const RgbaImage& image) {
  std::vector<std::uint8_t> rows;
  rows.reserve(static_cast<std::size_t>(image.height) * (1 + 4 * image.width));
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

// A zlib stream of the bytes in stored blocks: header, blocks, Adler-32.
std::vector<std::uint8_t> StoredZlib(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> out = {0x78, 0x01};  // deflate, 32 KiB window, check bits
  std::size_t at = 0;
  do {
    const std::size_t length = std::min(MaxStoredBlock, bytes.size() - at);
    const bool last = at + length == bytes.size();
    out.push_back(last ? 1 : 0);  // BFINAL, BTYPE 00
    out.push_back(static_cast<std::uint8_t>(length));
    out.push_back(static_cast<std::uint8_t>(length >> 8));
    out.push_back(static_cast<std::uint8_t>(~length));
    out.push_back(static_cast<std::uint8_t>(~length >> 8));
    out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
               bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
    at += length;
  } while (at < bytes.size());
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
  PutChunk(out, "IDAT", StoredZlib(FilteredRows(image)));
  PutChunk(out, "IEND", {});
  return out;
}

}  // namespace png
