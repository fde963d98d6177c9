// The only test file that includes windows.h; see gdi_reference.h.
#include "gdi_reference.h"

#include <windows.h>

#include <stdexcept>

namespace gdi_reference {

struct Surface::Objects {
  HDC dc = nullptr;               // memory device context
  HBITMAP dib = nullptr;          // the DIB section selected into it
  HGDIOBJ firstBitmap = nullptr;  // what the context held before, put back at the end
  std::uint32_t* bits = nullptr;  // the DIB section's pixels
  std::size_t count = 0;          // pixels in all
};

Surface::Surface(std::int32_t width, std::int32_t height) : objects_(std::make_unique<Objects>()) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // negative: rows top first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  objects_->dc = CreateCompatibleDC(nullptr);
  objects_->dib = CreateDIBSection(objects_->dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (objects_->dc == nullptr || objects_->dib == nullptr || bits == nullptr) {
    if (objects_->dib != nullptr) {
      DeleteObject(objects_->dib);
    }
    if (objects_->dc != nullptr) {
      DeleteDC(objects_->dc);
    }
    throw std::runtime_error("GDI made no 32-bit DIB section");
  }
  objects_->firstBitmap = SelectObject(objects_->dc, objects_->dib);
  objects_->bits = static_cast<std::uint32_t*>(bits);
  objects_->count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

Surface::~Surface() {
  SelectObject(objects_->dc, objects_->firstBitmap);
  DeleteObject(objects_->dib);
  DeleteDC(objects_->dc);
}

std::span<std::uint32_t> Surface::Pixels() {
  GdiFlush();
  return {objects_->bits, objects_->count};
}

bool Surface::Transfer(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                       const Surface& source, std::int32_t sourceX, std::int32_t sourceY,
                       std::uint32_t rop) {
  return BitBlt(objects_->dc, x, y, width, height, source.objects_->dc, sourceX, sourceY, rop) !=
         FALSE;
}

std::int32_t Surface::Colour(std::int32_t x, std::int32_t y, std::uint32_t colour) {
  return static_cast<std::int32_t>(SetPixel(objects_->dc, x, y, colour));
}

}  // namespace gdi_reference
