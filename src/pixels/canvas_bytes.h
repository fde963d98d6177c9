// Stored pixels (0x00RRGGBB words) as a canvas takes them: the bytes R, G, B, A, opaque. A
// canvas made without alpha still reads the alpha byte, and shows a pixel of alpha 0 black.
// Pure code.
#pragma once

#include <cstdint>
#include <span>

namespace canvas {

// One stored pixel as the little-endian word of its canvas bytes.
constexpr std::uint32_t CanvasPixel(std::uint32_t stored) {
  return 0xFF000000u | ((stored & 0xFFu) << 16) | (stored & 0xFF00u) | ((stored >> 16) & 0xFFu);
}

// Writes CanvasPixel of every word of `stored` into `out`, which holds at least as many.
// Allocates nothing and throws nothing: in the browser it is built with WebAssembly SIMD,
// which must stay out of code that unwinds.
void ToCanvasPixels(std::span<const std::uint32_t> stored, std::uint32_t* out) noexcept;

}  // namespace canvas
