// Builds small BMP files byte by byte, for the decoder's tests and the fuzzer's seed corpus.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace bmp_builder {

// Compression numbers as files store them.
inline constexpr std::uint32_t Uncompressed = 0;
inline constexpr std::uint32_t Rle8 = 1;
inline constexpr std::uint32_t Rle4 = 2;
inline constexpr std::uint32_t BitFields = 3;
inline constexpr std::uint32_t AlphaBitFields = 6;

// Info header sizes: 12 core (OS/2 1.x), 16..64 OS/2 2.x, 40 info, 52, 56, 108 V4, 124 V5.
inline constexpr std::uint32_t Core = 12;
inline constexpr std::uint32_t Info = 40;

struct FileLayout {
  std::uint32_t header_bytes = Info;         // info header size, which picks its layout
  std::int32_t width = 1;                    // as stored
  std::int32_t height = 1;                   // as stored; negative for top-down rows
  std::uint16_t bits = 24;                   // bits per pixel
  std::uint32_t compression = Uncompressed;  // as stored (not written by core headers)
  std::vector<std::uint32_t> palette;        // 0x00RRGGBB, written in full
  std::uint32_t colours_used = 0;            // as stored (not written by core headers)
  std::array<std::uint32_t, 4> masks{};      // red, green, blue, alpha
  bool masks_after_header = false;       // a 40-byte header's masks follow it (3, or 4 for alpha)
  std::uint32_t gap = 0;                 // unused bytes between palette and pixel data
  std::vector<std::uint8_t> pixel_data;  // rows or RLE stream, as stored
};

inline void Put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
  out[at] = static_cast<std::uint8_t>(value);
  out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

inline void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
  Put16(out, at, value & 0xFFFF);
  Put16(out, at + 2, value >> 16);
}

// Fields a header of this size has are written; the rest of it stays zero.
inline std::vector<std::uint8_t> Build(const FileLayout& layout) {
  const bool core = layout.header_bytes == Core;
  const std::size_t mask_bytes =
      layout.masks_after_header ? (layout.compression == AlphaBitFields ? 16 : 12) : 0;
  const std::size_t palette_at = 14 + layout.header_bytes + mask_bytes;
  const std::size_t pixels_at = palette_at + layout.palette.size() * (core ? 3 : 4) + layout.gap;
  std::vector<std::uint8_t> out(pixels_at);
  out[0] = 'B';
  out[1] = 'M';
  Put32(out, 2, static_cast<std::uint32_t>(pixels_at + layout.pixel_data.size()));
  Put32(out, 10, static_cast<std::uint32_t>(pixels_at));
  Put32(out, 14, layout.header_bytes);
  if (core) {
    Put16(out, 18, static_cast<std::uint32_t>(layout.width));
    Put16(out, 20, static_cast<std::uint32_t>(layout.height));
    Put16(out, 22, 1);
    Put16(out, 24, layout.bits);
  } else {
    Put32(out, 18, static_cast<std::uint32_t>(layout.width));
    Put32(out, 22, static_cast<std::uint32_t>(layout.height));
    Put16(out, 26, 1);
    Put16(out, 28, layout.bits);
    const std::array<std::uint32_t, 6> info_fields = {
        layout.compression,
        static_cast<std::uint32_t>(layout.pixel_data.size()),
        2835,
        2835,
        layout.colours_used,
        0};
    for (std::size_t i = 0; i < info_fields.size() && 34 + 4 * i <= 14 + layout.header_bytes; ++i) {
      Put32(out, 30 + 4 * i, info_fields[i]);
    }
  }
  const std::size_t mask_count = layout.masks_after_header   ? mask_bytes / 4
                                 : layout.header_bytes == 52 ? 3
                                 : layout.header_bytes == 56 || layout.header_bytes >= 108 ? 4
                                                                                           : 0;
  for (std::size_t i = 0; i < mask_count; ++i) {
    Put32(out, 54 + 4 * i, layout.masks[i]);
  }
  for (std::size_t i = 0; i < layout.palette.size(); ++i) {
    const std::uint32_t colour = layout.palette[i];
    const std::size_t at = palette_at + i * (core ? 3 : 4);
    out[at] = colour & 0xFF;
    out[at + 1] = (colour >> 8) & 0xFF;
    out[at + 2] = (colour >> 16) & 0xFF;
  }
  out.insert(out.end(), layout.pixel_data.begin(), layout.pixel_data.end());
  return out;
}

// Packs rows of values, given top row first, as a file stores them: bottom-up unless
// top_down, each pixel `bits` wide (little-endian above 8 bits), rows padded to 4 bytes.
inline std::vector<std::uint8_t> PackRows(const std::vector<std::vector<std::uint32_t>>& rows,
                                          std::uint16_t bits, bool top_down = false) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& row = rows[top_down ? i : rows.size() - 1 - i];
    std::vector<std::uint8_t> packed((row.size() * bits + 31) / 32 * 4);
    for (std::size_t x = 0; x < row.size(); ++x) {
      if (bits < 8) {
        const std::size_t bit = x * bits;
        packed[bit / 8] |= static_cast<std::uint8_t>(row[x] << (8 - bits - bit % 8));
      } else {
        for (std::size_t byte = 0; byte < bits / 8u; ++byte) {
          packed[x * (bits / 8) + byte] = static_cast<std::uint8_t>(row[x] >> (8 * byte));
        }
      }
    }
    out.insert(out.end(), packed.begin(), packed.end());
  }
  return out;
}

}  // namespace bmp_builder
