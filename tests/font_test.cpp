#include "font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <string>

namespace {

constexpr unsigned char FirstPrintable = 32;
constexpr unsigned char LastPrintable = 126;

bool IsPrintable(int c) {
  return c >= FirstPrintable && c <= LastPrintable;
}

int InkCount(const font::Glyph& glyph) {
  int count = 0;
  for (const std::uint8_t row : glyph) {
    count += std::popcount(row);
  }
  return count;
}

int PixelsApart(const font::Glyph& a, const font::Glyph& b) {
  int count = 0;
  for (int row = 0; row < font::GlyphHeight; ++row) {
    count += std::popcount(static_cast<std::uint8_t>(a[row] ^ b[row]));
  }
  return count;
}

std::string Name(int c) {
  return "character " + std::to_string(c);
}

TEST(Font, SpaceIsBlank) {
  EXPECT_EQ(InkCount(font::GlyphOf(' ')), 0);
}

TEST(Font, EveryPrintableGlyphButSpaceHasInk) {
  for (int c = FirstPrintable + 1; c <= LastPrintable; ++c) {
    EXPECT_GT(InkCount(font::GlyphOf(static_cast<unsigned char>(c))), 0) << Name(c);
  }
}

TEST(Font, PrintableGlyphsAreDistinct) {
  for (int a = FirstPrintable; a <= LastPrintable; ++a) {
    for (int b = a + 1; b <= LastPrintable; ++b) {
      EXPECT_NE(font::GlyphOf(static_cast<unsigned char>(a)),
                font::GlyphOf(static_cast<unsigned char>(b)))
          << Name(a) << " and " << Name(b);
    }
  }
}

// The frame counter is read back from screenshots, so digits differ by more than a stray pixel.
TEST(Font, DigitsDifferInSeveralPixels) {
  constexpr int MinimumPixelsApart = 4;
  for (char a = '0'; a <= '9'; ++a) {
    for (char b = static_cast<char>(a + 1); b <= '9'; ++b) {
      EXPECT_GE(PixelsApart(font::GlyphOf(a), font::GlyphOf(b)), MinimumPixelsApart)
          << a << " and " << b;
    }
  }
}

TEST(Font, NoGlyphInksTheSpacingColumn) {
  for (int c = 0; c < 256; ++c) {
    for (const std::uint8_t row : font::GlyphOf(static_cast<unsigned char>(c))) {
      EXPECT_EQ(row & 1u, 0u) << Name(c);
    }
  }
}

// The box of a glyph's ink: first and last inked row and column.
struct InkBounds {
  int top = font::GlyphHeight, bottom = -1, left = font::GlyphWidth, right = -1;
};

InkBounds BoundsOf(const font::Glyph& glyph) {
  InkBounds bounds;
  for (int row = 0; row < font::GlyphHeight; ++row) {
    for (int column = 0; column < font::GlyphWidth; ++column) {
      if (glyph[row] & (0x80u >> column)) {
        bounds.top = std::min(bounds.top, row);
        bounds.bottom = std::max(bounds.bottom, row);
        bounds.left = std::min(bounds.left, column);
        bounds.right = std::max(bounds.right, column);
      }
    }
  }
  return bounds;
}

TEST(Font, OtherBytesShowAHollowBox) {
  const font::Glyph& box = font::GlyphOf(0);
  const InkBounds bounds = BoundsOf(box);
  ASSERT_GE(bounds.bottom - bounds.top, 2);
  ASSERT_GE(bounds.right - bounds.left, 2);
  for (int row = 0; row < font::GlyphHeight; ++row) {
    for (int column = 0; column < font::GlyphWidth; ++column) {
      const bool inside = row >= bounds.top && row <= bounds.bottom && column >= bounds.left &&
                          column <= bounds.right;
      const bool onEdge = inside && (row == bounds.top || row == bounds.bottom ||
                                     column == bounds.left || column == bounds.right);
      EXPECT_EQ((box[row] & (0x80u >> column)) != 0, onEdge)
          << "row " << row << " column " << column;
    }
  }
  for (int c = 0; c < 256; ++c) {
    if (IsPrintable(c)) {
      EXPECT_NE(font::GlyphOf(static_cast<unsigned char>(c)), box) << Name(c);
    } else {
      EXPECT_EQ(font::GlyphOf(static_cast<unsigned char>(c)), box) << Name(c);
    }
  }
}

}  // namespace
