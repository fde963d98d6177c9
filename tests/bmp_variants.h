// One small picture stored in every BMP variant the decoder reads, with the pixels each must
// decode to. The tests check them; fuzz/make_corpus writes them out as the fuzzer's seeds.
#pragma once

#include "bmp_builder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace bmp_builder {

inline constexpr std::int32_t VariantWidth = 5;  // odd, so rows need padding at every depth
inline constexpr std::int32_t VariantHeight = 3;

// The corners of the colour cube: exact in a channel of any width.
inline constexpr std::array<std::uint32_t, 8> CubeColours = {
    0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF, 0xFFFFFF};

struct Variant {
  std::string name;                     // what it shows off; also its corpus file name
  FileLayout layout;                    // how to build it
  std::vector<std::uint32_t> expected;  // the decoded pixels, top row first
};

// The common picture: pixel (x, y), top row 0, is cube colour (x + 3y) mod `colours`.
inline std::vector<std::vector<std::uint32_t>> PictureIndices(std::uint32_t colours) {
  std::vector<std::vector<std::uint32_t>> rows(VariantHeight);
  for (std::int32_t y = 0; y < VariantHeight; ++y) {
    for (std::int32_t x = 0; x < VariantWidth; ++x) {
      rows[y].push_back(static_cast<std::uint32_t>(x + 3 * y) % colours);
    }
  }
  return rows;
}

inline std::vector<std::uint32_t> PictureColours(std::uint32_t colours) {
  std::vector<std::uint32_t> pixels;
  for (const auto& row : PictureIndices(colours)) {
    for (const std::uint32_t index : row) {
      pixels.push_back(CubeColours[index]);
    }
  }
  return pixels;
}

inline Variant PaletteVariant(std::string name, std::uint32_t header_bytes, std::uint16_t bits,
                              bool top_down = false, std::uint32_t gap = 0) {
  const std::uint32_t colours = std::min(8u, 1u << bits);
  FileLayout layout;
  layout.header_bytes = header_bytes;
  layout.width = VariantWidth;
  layout.height = top_down ? -VariantHeight : VariantHeight;
  layout.bits = bits;
  layout.palette.assign(CubeColours.begin(), CubeColours.begin() + colours);
  layout.colours_used = colours;
  layout.gap = gap;
  layout.pixel_data = PackRows(PictureIndices(colours), bits, top_down);
  return {std::move(name), layout, PictureColours(colours)};
}

// `masks` are red, green, blue and alpha; `junk` bits are set in every pixel outside them.
inline Variant MaskedVariant(std::string name, std::uint32_t header_bytes, std::uint16_t bits,
                             std::uint32_t compression, std::array<std::uint32_t, 4> masks,
                             std::uint32_t junk = 0) {
  FileLayout layout;
  layout.header_bytes = header_bytes;
  layout.width = VariantWidth;
  layout.height = VariantHeight;
  layout.bits = bits;
  layout.compression = compression;
  layout.masks = masks;
  layout.masks_after_header = header_bytes == Info && compression != Uncompressed;
  auto rows = PictureIndices(8);
  for (auto& row : rows) {
    for (auto& value : row) {
      const std::uint32_t colour = CubeColours[value];
      value = junk | ((colour & 0xFF0000) != 0 ? masks[0] : 0) |
              ((colour & 0x00FF00) != 0 ? masks[1] : 0) | ((colour & 0x0000FF) != 0 ? masks[2] : 0);
    }
  }
  layout.pixel_data = PackRows(rows, bits);
  return {std::move(name), layout, PictureColours(8)};
}

// Rows bottom-up: 2 3 4 5 5 | 6, then a delta to (3, 2) | 7 7 at the right of the top row.
// Everything else is skipped and stays black.
inline Variant RleVariant(std::string name, std::uint16_t bits) {
  FileLayout layout;
  layout.width = VariantWidth;
  layout.height = VariantHeight;
  layout.bits = bits;
  layout.compression = bits == 8 ? Rle8 : Rle4;
  layout.palette.assign(CubeColours.begin(), CubeColours.end());
  layout.colours_used = 8;
  layout.pixel_data = bits == 8
                          ? std::vector<std::uint8_t>{0, 3, 2, 3, 4, 0,     // literal, padded
                                                      2, 5, 0, 0,           // run, end of line
                                                      1, 6, 0, 2, 2, 1,     // run, delta
                                                      2, 7, 0, 1}           // run, end
                          : std::vector<std::uint8_t>{0, 3,    0x23, 0x40,  // literal
                                                      2, 0x55, 0,    0,     // run, end of line
                                                      1, 0x60, 0,    2,    2, 1,  // run, delta
                                                      2, 0x77, 0,    1};          // run, end
  const auto& c = CubeColours;
  return {std::move(name),
          layout,
          {c[0], c[0], c[0], c[7], c[7],  //
           c[6], c[0], c[0], c[0], c[0],  //
           c[2], c[3], c[4], c[5], c[5]}};
}

inline std::vector<Variant> Variants() {
  constexpr std::array<std::uint32_t, 4> Rgb555 = {0x7C00, 0x03E0, 0x001F, 0};
  constexpr std::array<std::uint32_t, 4> Rgb565 = {0xF800, 0x07E0, 0x001F, 0};
  constexpr std::array<std::uint32_t, 4> Rgb444 = {0x0F00, 0x00F0, 0x000F, 0xF000};
  constexpr std::array<std::uint32_t, 4> Rgb888 = {0xFF0000, 0x00FF00, 0x0000FF, 0};
  constexpr std::array<std::uint32_t, 4> Bgr888 = {0x0000FF, 0x00FF00, 0xFF0000, 0};
  constexpr std::array<std::uint32_t, 4> Rgb101010 = {0x3FF00000, 0x000FFC00, 0x000003FF,
                                                      0xC0000000};
  constexpr std::array<std::uint32_t, 4> Rgb1_1_30 = {0x80000000, 0x40000000, 0x3FFFFFFF, 0};
  return {
      PaletteVariant("core-1", Core, 1),
      PaletteVariant("core-4", Core, 4),
      PaletteVariant("core-8-short-palette", Core, 8),
      PaletteVariant("os2-16-8", 16, 8),
      PaletteVariant("os2-64-4", 64, 4),
      PaletteVariant("info-1", Info, 1),
      PaletteVariant("info-2", Info, 2),
      PaletteVariant("info-4", Info, 4),
      PaletteVariant("info-8", Info, 8),
      PaletteVariant("info-8-top-down", Info, 8, true),
      PaletteVariant("info-8-gap-before-pixels", Info, 8, false, 6),
      PaletteVariant("v4-8", 108, 8),
      PaletteVariant("v5-4", 124, 4),
      MaskedVariant("info-16", Info, 16, Uncompressed, Rgb555, 0x8000),
      MaskedVariant("info-16-565", Info, 16, BitFields, Rgb565),
      MaskedVariant("v2-16-444", 52, 16, BitFields, Rgb444, 0xF000),
      MaskedVariant("v4-16-565", 108, 16, BitFields, Rgb565),
      MaskedVariant("info-24", Info, 24, Uncompressed, Rgb888),
      MaskedVariant("info-32", Info, 32, Uncompressed, Rgb888, 0xA5000000),
      MaskedVariant("info-32-bgr", Info, 32, BitFields, Bgr888),
      MaskedVariant("info-32-alpha-101010", Info, 32, AlphaBitFields, Rgb101010, 0x80000000),
      MaskedVariant("v3-32-101010", 56, 32, BitFields, Rgb101010),
      MaskedVariant("v5-32-1-1-30", 124, 32, BitFields, Rgb1_1_30),
      RleVariant("rle8", 8),
      RleVariant("rle4", 4),
  };
}

}  // namespace bmp_builder
