// The built-in fixed-width bitmap font that TextOutA draws with.
#pragma once

#include <array>
#include <cstdint>

namespace font {

inline constexpr int GlyphWidth = 8;    // pixels from one character to the next
inline constexpr int GlyphHeight = 13;  // rows of a glyph

// One glyph: a row a byte, top row first; bit 7 is the leftmost pixel.
using Glyph = std::array<std::uint8_t, GlyphHeight>;

// The glyph of a character. Printable ASCII (32 to 126) has its own glyphs; any other
// byte shows as a hollow box so that it is visible rather than lost.
const Glyph& GlyphOf(unsigned char c);

}  // namespace font
