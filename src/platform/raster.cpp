#include "raster.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <variant>

#include "font.h"

namespace {

// A pixel store. Rows are packed, so the pitch equals the width.
struct Store {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint32_t> pixels;
  std::int32_t attachedTo = 0;  // the surface that owns it, or 0
};

// A surface: what is drawn on, through the store attached to it.
struct Surface {
  std::int32_t store = 0;        // attached store, or 0
  std::uint32_t textColour = 0;  // stored format
};

using Object = std::variant<Surface, Store>;

// Handle h lives at objects[h - 1]; released slots stay empty so a stale handle never
// reaches a newer object.
std::vector<std::optional<Object>> objects;

// Stores are capped well below what 32-bit sizes could ask for, so a wild size fails
// cleanly instead of exhausting memory.
constexpr std::int64_t MaxStorePixels = std::int64_t{1} << 28;

template <class T>
T* Find(std::int32_t handle) {
  if (handle <= 0 || static_cast<std::size_t>(handle) > objects.size()) {
    return nullptr;
  }
  auto& slot = objects[static_cast<std::size_t>(handle) - 1];
  return slot ? std::get_if<T>(&*slot) : nullptr;
}

std::int32_t Add(Object object) {
  if (objects.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    return 0;
  }
  objects.emplace_back(std::move(object));
  return static_cast<std::int32_t>(objects.size());
}

void Release(std::int32_t handle) {
  objects[static_cast<std::size_t>(handle) - 1].reset();
}

Store* StoreOf(std::int32_t hdc) {
  const Surface* surface = Find<Surface>(hdc);
  return surface ? Find<Store>(surface->store) : nullptr;
}

raster::PixelView ViewOf(Store& store) {
  return {store.pixels.data(), store.width, store.height, store.width};
}

// The part of a transfer that both stores hold, in destination and source coordinates.
struct Transfer {
  std::int64_t x, y;        // destination top-left
  std::int64_t srcX, srcY;  // source top-left
  std::int64_t width, height;
};

// Clips one axis of a transfer to [0, destSize) and [0, srcSize). Returns the length left.
std::int64_t ClipAxis(std::int64_t& pos, std::int64_t& srcPos, std::int64_t length,
                      std::int64_t destSize, std::int64_t srcSize) {
  const std::int64_t skip = std::max({std::int64_t{0}, -pos, -srcPos});
  pos += skip;
  srcPos += skip;
  return std::min({length - skip, destSize - pos, srcSize - srcPos});
}

// The one clipping routine every transfer goes through.
std::optional<Transfer> Clip(Transfer t, const raster::PixelView& dest,
                             const raster::PixelView& src) {
  t.width = ClipAxis(t.x, t.srcX, t.width, dest.width, src.width);
  t.height = ClipAxis(t.y, t.srcY, t.height, dest.height, src.height);
  if (t.width <= 0 || t.height <= 0) {
    return std::nullopt;
  }
  return t;
}

// Applies op row by row. The plain inner loop is what the compiler vectorises. Within one
// store, a destination lying after its source in memory is walked backwards, so every
// source pixel is read before the transfer overwrites it.
template <class Op>
void Combine(const raster::PixelView& dest, const raster::PixelView& src, const Transfer& t,
             bool backwards, Op op) {
  const auto width = static_cast<std::ptrdiff_t>(t.width);
  for (std::int64_t i = 0; i < t.height; ++i) {
    const std::int64_t row = backwards ? t.height - 1 - i : i;
    std::uint32_t* d = dest.pixels + (t.y + row) * dest.pitch + t.x;
    const std::uint32_t* s = src.pixels + (t.srcY + row) * src.pitch + t.srcX;
    if (backwards) {
      for (std::ptrdiff_t k = width - 1; k >= 0; --k) {
        d[k] = op(d[k], s[k]);
      }
    } else {
      for (std::ptrdiff_t k = 0; k < width; ++k) {
        d[k] = op(d[k], s[k]);
      }
    }
  }
}

void Copy(const raster::PixelView& dest, const raster::PixelView& src, const Transfer& t,
          bool backwards) {
  const auto bytes = static_cast<std::size_t>(t.width) * sizeof(std::uint32_t);
  for (std::int64_t i = 0; i < t.height; ++i) {
    const std::int64_t row = backwards ? t.height - 1 - i : i;
    std::memmove(dest.pixels + (t.y + row) * dest.pitch + t.x,
                 src.pixels + (t.srcY + row) * src.pitch + t.srcX, bytes);
  }
}

bool IsKnown(std::int32_t rop) {
  return rop == SRCCOPY || rop == SRCAND || rop == SRCINVERT || rop == SRCPAINT || rop == SRCERASE;
}

void Run(std::int32_t rop, const raster::PixelView& dest, const raster::PixelView& src,
         const Transfer& t, bool backwards) {
  switch (rop) {
    case SRCCOPY:
      Copy(dest, src, t, backwards);
      break;
    case SRCAND:
      Combine(dest, src, t, backwards, [](std::uint32_t d, std::uint32_t s) { return d & s; });
      break;
    case SRCINVERT:
      Combine(dest, src, t, backwards, [](std::uint32_t d, std::uint32_t s) { return d ^ s; });
      break;
    case SRCPAINT:
      Combine(dest, src, t, backwards, [](std::uint32_t d, std::uint32_t s) { return d | s; });
      break;
    case SRCERASE:
      Combine(dest, src, t, backwards, [](std::uint32_t d, std::uint32_t s) { return s & ~d; });
      break;
  }
}

bool Contains(const Store& store, std::int32_t x, std::int32_t y) {
  return x >= 0 && y >= 0 && x < store.width && y < store.height;
}

void DrawGlyph(Store& store, std::int64_t left, std::int32_t top, const font::Glyph& glyph,
               std::uint32_t colour) {
  for (int row = 0; row < font::GlyphHeight; ++row) {
    const std::int64_t y = std::int64_t{top} + row;
    for (int col = 0; col < font::GlyphWidth; ++col) {
      const std::int64_t x = left + col;
      const bool ink = (glyph[static_cast<std::size_t>(row)] & (0x80u >> col)) != 0;
      if (ink && x >= 0 && y >= 0 && x < store.width && y < store.height) {
        store.pixels[static_cast<std::size_t>(y * store.width + x)] = colour;
      }
    }
  }
}

}  // namespace

std::int32_t CreateCompatibleDC(std::int32_t hdc) {
  if (hdc != 0 && Find<Surface>(hdc) == nullptr) {
    return 0;
  }
  return Add(Surface{});
}

std::int32_t CreateCompatibleBitmap(std::int32_t hdc, std::int32_t width, std::int32_t height) {
  if (Find<Surface>(hdc) == nullptr || width <= 0 || height <= 0 ||
      std::int64_t{width} * height > MaxStorePixels) {
    return 0;
  }
  try {
    return raster::CreateBitmapFrom(
        width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height));
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

std::int32_t SelectObject(std::int32_t hdc, std::int32_t bitmap) {
  Surface* surface = Find<Surface>(hdc);
  Store* store = Find<Store>(bitmap);
  if (surface == nullptr || store == nullptr || store->attachedTo != 0) {
    return 0;
  }
  const std::int32_t previous = surface->store;
  if (Store* old = Find<Store>(previous)) {
    old->attachedTo = 0;
  }
  surface->store = bitmap;
  store->attachedTo = hdc;
  return previous;
}

std::int32_t BitBlt(std::int32_t hDestDC, std::int32_t x, std::int32_t y, std::int32_t width,
                    std::int32_t height, std::int32_t hSrcDC, std::int32_t xSrc, std::int32_t ySrc,
                    std::int32_t rop) {
  Store* dest = StoreOf(hDestDC);
  Store* src = StoreOf(hSrcDC);
  if (dest == nullptr || src == nullptr || !IsKnown(rop)) {
    return 0;
  }
  const raster::PixelView destView = ViewOf(*dest);
  const raster::PixelView srcView = ViewOf(*src);
  if (const auto clipped = Clip({x, y, xSrc, ySrc, width, height}, destView, srcView)) {
    const bool backwards =
        dest == src &&
        (clipped->y > clipped->srcY || (clipped->y == clipped->srcY && clipped->x > clipped->srcX));
    Run(rop, destView, srcView, *clipped, backwards);
  }
  return 1;
}

std::int32_t SetPixel(std::int32_t hdc, std::int32_t x, std::int32_t y, std::int32_t colour) {
  Store* store = StoreOf(hdc);
  if (store == nullptr || !Contains(*store, x, y)) {
    return -1;
  }
  store->pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(store->width) +
                static_cast<std::size_t>(x)] = raster::ToStored(colour);
  return colour & 0x00FFFFFF;
}

std::int32_t TextOutA(std::int32_t hdc, std::int32_t x, std::int32_t y, std::string_view text,
                      std::int32_t count) {
  const Surface* surface = Find<Surface>(hdc);
  if (surface == nullptr) {
    return 0;
  }
  Store* store = Find<Store>(surface->store);
  const auto shown = std::min(text.size(), static_cast<std::size_t>(std::max(count, 0)));
  for (std::size_t i = 0; store != nullptr && i < shown; ++i) {
    const std::int64_t left = std::int64_t{x} + static_cast<std::int64_t>(i) * font::GlyphWidth;
    DrawGlyph(*store, left, y, font::GlyphOf(static_cast<unsigned char>(text[i])),
              surface->textColour);
  }
  return 1;
}

std::int32_t DeleteDC(std::int32_t hdc) {
  const Surface* surface = Find<Surface>(hdc);
  if (surface == nullptr) {
    return 0;
  }
  if (Find<Store>(surface->store) != nullptr) {
    Release(surface->store);
  }
  Release(hdc);
  return 1;
}

std::int32_t DeleteObject(std::int32_t bitmap) {
  const Store* store = Find<Store>(bitmap);
  if (store == nullptr || store->attachedTo != 0) {
    return 0;
  }
  Release(bitmap);
  return 1;
}

namespace raster {

std::int32_t CreateBitmapFrom(std::int32_t width, std::int32_t height,
                              std::vector<std::uint32_t> pixels) {
  if (width < 0 || height < 0 ||
      pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    return 0;
  }
  return Add(Store{width, height, std::move(pixels), 0});
}

void ResizeBitmap(std::int32_t bitmap, std::int32_t width, std::int32_t height,
                  std::uint32_t fill) {
  Store* store = Find<Store>(bitmap);
  if (store == nullptr || width < 0 || height < 0 ||
      std::int64_t{width} * height > MaxStorePixels) {
    return;
  }
  std::vector<std::uint32_t> resized(static_cast<std::size_t>(width) * height, fill);
  const std::int32_t keptWidth = std::min(width, store->width);
  const std::int32_t keptHeight = std::min(height, store->height);
  for (std::int32_t row = 0; row < keptHeight; ++row) {
    std::copy_n(store->pixels.begin() + std::ptrdiff_t{row} * store->width, keptWidth,
                resized.begin() + std::ptrdiff_t{row} * width);
  }
  store->pixels = std::move(resized);
  store->width = width;
  store->height = height;
}

PixelView View(std::int32_t hdc) {
  Store* store = StoreOf(hdc);
  return store ? ViewOf(*store) : PixelView{};
}

void SetTextColor(std::int32_t hdc, std::int32_t colour) {
  if (Surface* surface = Find<Surface>(hdc)) {
    surface->textColour = ToStored(colour);
  }
}

std::size_t LiveObjects() {
  return static_cast<std::size_t>(std::count_if(objects.begin(), objects.end(),
                                                [](const auto& slot) { return slot.has_value(); }));
}

}  // namespace raster
