// Stored pixels as canvas bytes: worked examples, and the fast conversion (WebAssembly SIMD in
// the browser) against the definition at every length around its step, from any alignment.
#include "canvas_bytes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <span>
#include <vector>

namespace {

std::array<std::uint8_t, 4> BytesOf(std::uint32_t word) {
  std::array<std::uint8_t, 4> bytes{};
  std::memcpy(bytes.data(), &word, bytes.size());
  return bytes;
}

TEST(CanvasBytes, AreRedGreenBlueThenOpaqueAlpha) {
  struct Case {
    std::uint32_t stored;
    std::array<std::uint8_t, 4> bytes;
  };
  const Case cases[] = {
      {0x00000000u, {0x00, 0x00, 0x00, 0xFF}},
      {0x00FFFFFFu, {0xFF, 0xFF, 0xFF, 0xFF}},
      {0x00112233u, {0x11, 0x22, 0x33, 0xFF}},
      {0x00FF0000u, {0xFF, 0x00, 0x00, 0xFF}},
      {0x000000FFu, {0x00, 0x00, 0xFF, 0xFF}},
      {0x5A102030u, {0x10, 0x20, 0x30, 0xFF}},  // the unused byte plays no part
  };
  for (const Case& each : cases) {
    EXPECT_EQ(BytesOf(canvas::CanvasPixel(each.stored)), each.bytes) << std::hex << each.stored;
    std::uint32_t converted = 0;
    canvas::ToCanvasPixels(std::span(&each.stored, 1), &converted);
    EXPECT_EQ(BytesOf(converted), each.bytes) << std::hex << each.stored;
  }
}

TEST(CanvasBytes, EveryLengthAndAlignmentMatchesTheDefinition) {
  std::mt19937 random(7);
  std::vector<std::uint32_t> stored(2000);
  for (std::uint32_t& word : stored) {
    word = static_cast<std::uint32_t>(random());
  }
  constexpr std::uint32_t Untouched = 0xDEADBEEFu;
  for (std::size_t start = 0; start < 4; ++start) {
    for (std::size_t length : {0u, 1u, 3u, 4u, 5u, 15u, 16u, 17u, 31u, 32u, 33u, 1925u}) {
      const auto in = std::span(stored).subspan(start, length);
      std::vector<std::uint32_t> out(start + length + 1, Untouched);
      canvas::ToCanvasPixels(in, out.data() + start);
      for (std::size_t at = 0; at < length; ++at) {
        ASSERT_EQ(out[start + at], canvas::CanvasPixel(in[at]))
            << "start " << start << ", length " << length << ", pixel " << at;
      }
      EXPECT_EQ(out[start + length], Untouched) << "written past the end, length " << length;
    }
  }
}

}  // namespace
