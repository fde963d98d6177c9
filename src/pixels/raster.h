// Raster surfaces known by 32-bit handles, in the manner of a GDI device context.
//
// Contract shared by every operation below:
// - Handle 0, an unknown handle or a released one makes the operation do nothing and
//   return 0; nothing is ever reported.
// - Coordinates are pixels from a surface's top-left corner and may be negative.
// - Transfers are clipped to both surfaces: a destination pixel is written only where it
//   and its source pixel both lie inside their stores; every other pixel keeps its content.
// - Pixels are stored as 0x00RRGGBB, black as all colour bits 0 and white as all 1, and the
//   raster operations act on those stored bits, so their results are exact.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// Raster operations of BitBlt (D destination, S source).
inline constexpr std::int32_t SRCCOPY = 0x00CC0020;    // D = S
inline constexpr std::int32_t SRCAND = 0x008800C6;     // D = D AND S
inline constexpr std::int32_t SRCINVERT = 0x00660046;  // D = D XOR S
inline constexpr std::int32_t SRCPAINT = 0x00EE0086;   // D = D OR S
inline constexpr std::int32_t SRCERASE = 0x00440328;   // D = S AND NOT D

// A new surface with no pixel store attached; reference 0 means the screen. Every surface
// shares the one stored format, so the reference only has to be a valid handle or 0.
std::int32_t CreateCompatibleDC(std::int32_t hdc);

// A new pixel store of width x height, cleared to black. Returns 0 for a non-positive size.
std::int32_t CreateCompatibleBitmap(std::int32_t hdc, std::int32_t width, std::int32_t height);

// Attaches a pixel store to a surface, which owns it from then on; returns the store it
// held before (0 if none). A store attached elsewhere is not attached again.
std::int32_t SelectObject(std::int32_t hdc, std::int32_t bitmap);

// Each pixel of the width x height rectangle at (x, y) takes the raster operation's result
// on it and the source pixel at the same offset from (xSrc, ySrc). Clipped to both stores;
// overlapping transfers within one store read every source pixel before it is written.
// Returns 1 when both surfaces and the operation are known, else 0.
std::int32_t BitBlt(std::int32_t hDestDC, std::int32_t x, std::int32_t y, std::int32_t width,
                    std::int32_t height, std::int32_t hSrcDC, std::int32_t xSrc, std::int32_t ySrc,
                    std::int32_t rop);

// Sets one pixel to colour 0x00BBGGRR (red in the low byte); outside the store, nothing.
// Returns the colour set, or -1 when nothing was written.
std::int32_t SetPixel(std::int32_t hdc, std::int32_t x, std::int32_t y, std::int32_t colour);

// Draws the first count bytes of text (fewer if text is shorter) with the built-in
// fixed-width font, top-left corner at (x, y), in the surface's text colour. The
// background between and around the glyphs is left untouched, and glyph pixels outside
// the store are not drawn. Returns 1 on a known surface.
std::int32_t TextOutA(std::int32_t hdc, std::int32_t x, std::int32_t y, std::string_view text,
                      std::int32_t count);

// Releases a surface together with the store attached to it.
std::int32_t DeleteDC(std::int32_t hdc);

// Releases a store that is not attached to a surface.
std::int32_t DeleteObject(std::int32_t bitmap);

// The platform's own access to surfaces, below the GDI face above.
namespace raster {

inline constexpr std::uint32_t StoredBlack = 0x00000000;
inline constexpr std::uint32_t StoredWhite = 0x00FFFFFF;

// Stored 0x00RRGGBB from a 0x00BBGGRR colour; the top byte is dropped.
constexpr std::uint32_t ToStored(std::int32_t colour) {
  const auto c = static_cast<std::uint32_t>(colour);
  return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

// Rows of pixels, top row first; pitch counts pixels from one row to the next.
struct PixelView {
  std::uint32_t* pixels = nullptr;  // top-left pixel, or null for no store
  std::int32_t width = 0;           // pixels in a row
  std::int32_t height = 0;          // rows
  std::ptrdiff_t pitch = 0;         // pixels from one row's start to the next
};

// The same rows, for reading only.
struct ReadOnlyView {
  const std::uint32_t* pixels = nullptr;  // top-left pixel, or null for no store
  std::int32_t width = 0;                 // pixels in a row
  std::int32_t height = 0;                // rows
  std::ptrdiff_t pitch = 0;               // pixels from one row's start to the next
};

// A new store that adopts pixels (width x height, rows top first, 0x00RRGGBB).
std::int32_t CreateBitmapFrom(std::int32_t width, std::int32_t height,
                              std::vector<std::uint32_t> pixels);

// Gives a store a new size, keeping the overlapping top-left part of its pixels and filling
// the rest with fill. Surfaces keep their handles and the store stays attached.
void ResizeBitmap(std::int32_t bitmap, std::int32_t width, std::int32_t height, std::uint32_t fill);

// The store attached to a surface for writing, or an empty view. Writes through the pointer
// bypass the raster calls, so from then on the store takes no part in change tracking (below)
// for the rest of its life. Readers use ReadView.
PixelView View(std::int32_t hdc);

// The store attached to a surface for reading, or an empty view. Valid until the store is
// resized, released or its pixels placed (PlacePixels).
ReadOnlyView ReadView(std::int32_t hdc);

// Called before each write into placed pixels (below): BitBlt, SetPixel or TextOutA into the
// store, or View of it.
using BeforeWrite = void (*)();

// Moves the pixels of the store attached to a surface into memory lent by the caller
// (width x height words, rows packed, top row first), where the store keeps them from then on,
// so that a window can show them without a copy; beforeWrite, if given, lets the lender wait
// until nobody else reads that memory before the store writes there, or move the pixels
// elsewhere with PlacePixels (the write then goes to the new memory). An empty span moves them
// back into memory of the store's own. The pixels, their views' layout and change tracking are
// unaffected; ResizeBitmap moves them back too, and the lender must keep the memory until then
// or until the store is released. Returns false, doing nothing, for a surface without a store
// or memory of another size.
bool PlacePixels(std::int32_t hdc, std::span<std::uint32_t> memory,
                 BeforeWrite beforeWrite = nullptr);

// Change tracking, on from the start. A store filled by a whole-surface SRCCOPY (same size,
// no offset, another store) remembers the rectangles written into it since; the next such
// copy from the same, unchanged source restores only those. Every write into a store counts;
// a source changed in the meantime, too many rectangles, ResizeBitmap or View make the next
// copy whole again. Results are identical either way; turning it off (or on) forgets every
// record, for checks that compare the two.
void SetChangeTracking(bool on);

// Whole-surface copies that change tracking let restore only their changed rectangles, since
// the program started; for checks and benchmarks that tracking does its work.
std::uint64_t CopiesRestoredInPart();

// The colour TextOutA draws in on this surface, 0x00BBGGRR; black until set.
void SetTextColor(std::int32_t hdc, std::int32_t colour);

// Surfaces and stores currently alive, for checks that nothing leaks.
std::size_t LiveObjects();

}  // namespace raster
