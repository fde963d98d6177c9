// Surfaces of the system's own GDI, to hold our raster layer against. windows.h declares
// BitBlt, SetPixel and the raster operation codes under the names raster.h gives ours, so
// only gdi_reference.cpp includes it, and this header speaks in names of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace gdi_reference {

// A 32-bit top-down DIB section selected into a memory device context. Its pixels are stored
// as 0x00RRGGBB, the layout of our own stores.
class Surface {
 public:
  // Cleared to black. Throws std::runtime_error when GDI refuses.
  Surface(std::int32_t width, std::int32_t height);
  ~Surface();
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  // The pixels, rows top first, once GDI has finished its drawing.
  std::span<std::uint32_t> Pixels();

  // gdi32's BitBlt into this surface from source (which may be this surface) with the raster
  // operation code rop; true when it reports success.
  bool Transfer(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                const Surface& source, std::int32_t sourceX, std::int32_t sourceY,
                std::uint32_t rop);

  // gdi32's SetPixel with a colour 0x00BBGGRR; returns what it returns (-1 for no pixel set).
  std::int32_t Colour(std::int32_t x, std::int32_t y, std::uint32_t colour);

 private:
  struct Objects;
  std::unique_ptr<Objects> objects_;
};

}  // namespace gdi_reference
