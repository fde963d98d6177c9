// The game's 0x00RRGGBB words converted into the pixels of X visuals of other masks.
// GoogleTest before Xlib, whose macros (None, Bool) would break its names.
// clang-format off
#include <gtest/gtest.h>

#include "x11_pixel_format.h"
// clang-format on

#include <array>
#include <cstdint>
#include <vector>

namespace {

Visual VisualOf(unsigned long red, unsigned long green, unsigned long blue) {
  Visual visual{};
  visual.c_class = TrueColor;
  visual.red_mask = red;
  visual.green_mask = green;
  visual.blue_mask = blue;
  return visual;
}

// One row of words converted, each a scale x scale block: the rows of the image.
std::vector<std::uint32_t> Converted(const Visual& visual, std::vector<std::uint32_t> words,
                                     int scale = 1) {
  const auto width = static_cast<std::int32_t>(words.size());
  std::vector<std::uint32_t> out(words.size() * scale * scale);
  XImage image{};
  image.data = reinterpret_cast<char*>(out.data());
  image.bytes_per_line = static_cast<int>(width * scale * sizeof(std::uint32_t));
  x11_present::PixelFormat(visual, scale).Convert({words.data(), width, 1, width}, image);
  return out;
}

struct FormatCase {
  const char* what;
  Visual visual;
  std::uint32_t word;
  std::uint32_t expected;
};

TEST(X11PixelFormat, ConvertsEachChannelIntoItsMask) {
  const std::array cases{
      // 10 bits a channel: 0xAF widens to 0x2BE, 0x12 to 0x048, 0x34 to 0x0D0
      FormatCase{"depth 30", VisualOf(0x3FF00000, 0xFFC00, 0x3FF), 0x00AF1234,
                 (0x2BEu << 20) | (0x048u << 10) | 0x0D0u},
      FormatCase{"depth 30, white", VisualOf(0x3FF00000, 0xFFC00, 0x3FF), 0x00FFFFFF, 0x3FFFFFFF},
      FormatCase{"blue first", VisualOf(0xFF, 0xFF00, 0xFF0000), 0x00AF1234, 0x003412AF},
      FormatCase{"6 bits a channel", VisualOf(0x3F000, 0xFC0, 0x3F), 0x00AF1234,
                 (0x2Bu << 12) | (0x04u << 6) | 0x0Du},
      FormatCase{"the game's own", VisualOf(0xFF0000, 0xFF00, 0xFF), 0x00AF1234, 0x00AF1234},
  };
  for (const FormatCase& test : cases) {
    EXPECT_EQ(Converted(test.visual, {test.word}), std::vector{test.expected}) << test.what;
  }
}

TEST(X11PixelFormat, ReadBackAtEightBitsEveryValueIsTheGames) {
  const Visual deep = VisualOf(0x3FF00000, 0xFFC00, 0x3FF);
  std::vector<std::uint32_t> words(256);
  for (std::uint32_t value = 0; value < 256; ++value) {
    words[value] = value << 16 | (255 - value) << 8 | value;
  }
  const std::vector<std::uint32_t> shown = Converted(deep, words);
  for (std::uint32_t value = 0; value < 256; ++value) {
    const std::uint32_t pixel = shown[value];
    EXPECT_EQ((pixel >> 22) << 16 | ((pixel >> 12) & 0xFF) << 8 | ((pixel >> 2) & 0xFF),
              words[value])
        << value;
  }
}

TEST(X11PixelFormat, ZoomsEachPixelIntoABlock) {
  const Visual swapped = VisualOf(0xFF, 0xFF00, 0xFF0000);
  const std::uint32_t a = 0x00123456;
  const std::uint32_t b = 0x00ABCDEF;
  const std::uint32_t ca = 0x00563412;
  const std::uint32_t cb = 0x00EFCDAB;
  EXPECT_EQ(Converted(swapped, {a, b}, 2), (std::vector{ca, ca, cb, cb, ca, ca, cb, cb}));
  EXPECT_EQ(Converted(swapped, {a}, 3), std::vector<std::uint32_t>(9, ca));
}

TEST(X11PixelFormat, OnlyTheGamesOwnMasksNeedNoConversion) {
  EXPECT_TRUE(x11_present::HoldsGameWords(VisualOf(0xFF0000, 0xFF00, 0xFF)));
  EXPECT_FALSE(x11_present::HoldsGameWords(VisualOf(0x3FF00000, 0xFFC00, 0x3FF)));
  EXPECT_FALSE(x11_present::HoldsGameWords(VisualOf(0xFF, 0xFF00, 0xFF0000)));
}

}  // namespace
