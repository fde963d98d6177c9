#include "canvas_bytes.h"

#include <cstddef>

#ifdef __wasm_simd128__
#include <wasm_simd128.h>
#endif

namespace canvas {

namespace {

void ToCanvasPixelsOneByOne(std::span<const std::uint32_t> stored, std::uint32_t* out) noexcept {
  for (const std::uint32_t pixel : stored) {
    *out++ = CanvasPixel(pixel);
  }
}

}  // namespace

#ifdef __wasm_simd128__

// Four pixels at a time: one byte shuffle swaps red and blue in each word, one OR sets alpha.
// Four vectors a step give the browser's compiler independent work to overlap.
void ToCanvasPixels(std::span<const std::uint32_t> stored, std::uint32_t* out) noexcept {
  constexpr std::size_t Step = 16;
  const v128_t opaque = wasm_u32x4_splat(0xFF000000u);
  const std::uint32_t* in = stored.data();
  const std::size_t whole = stored.size() - stored.size() % Step;
  for (std::size_t at = 0; at < whole; at += Step) {
    for (std::size_t lane = 0; lane < Step; lane += 4) {
      const v128_t words = wasm_v128_load(in + at + lane);
      const v128_t swapped =
          wasm_i8x16_shuffle(words, words, 2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
      wasm_v128_store(out + at + lane, wasm_v128_or(swapped, opaque));
    }
  }
  ToCanvasPixelsOneByOne(stored.subspan(whole), out + whole);
}

#else

void ToCanvasPixels(std::span<const std::uint32_t> stored, std::uint32_t* out) noexcept {
  ToCanvasPixelsOneByOne(stored, out);
}

#endif

}  // namespace canvas
