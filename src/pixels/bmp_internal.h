// What bmp.cpp and bmp_rle.cpp share; not part of the BMP interface.
#pragma once

#include "bmp.h"

#include <cstdint>
#include <span>
#include <string>

namespace bmp::internal {

// The colour of palette entry `index`. An index past the palette is refused rather than
// guessed, so a corrupt file cannot pass for a good one.
inline std::uint32_t PaletteColour(std::span<const std::uint32_t> palette, std::uint32_t index) {
  if (index >= palette.size()) {
    throw DecodeError("a pixel uses colour " + std::to_string(index) +
                      " but the palette has only " + std::to_string(palette.size()) + " colours");
  }
  return palette[index];
}

enum class RleKind { FourBit, EightBit };

// Decodes a run-length stream into `image`, whose pixels must all be 0 on entry. Rows run
// bottom-up; pixels the stream skips (delta, end-of-line, end-of-bitmap) stay black.
void DecodeRle(std::span<const std::uint8_t> stream, RleKind kind,
               std::span<const std::uint32_t> palette, Image& image);

}  // namespace bmp::internal
