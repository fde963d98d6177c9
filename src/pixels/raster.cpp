#include "raster.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <span>
#include <variant>

#include "font.h"

namespace {

// A rectangle of a store, inside it.
struct Rect {
  std::int32_t x, y;           // top-left pixel
  std::int32_t width, height;  // at least 1 each
};

// Enough for a frame's sprite and crosshair; more falls back to a whole copy.
constexpr std::size_t MaxChangedRects = 16;

// What a store still shares with the source of its last whole-surface copy: everything
// outside the changed rectangles, as long as the source keeps its generation.
struct CopyRecord {
  std::int32_t source = 0;                      // store copied from, 0 for no record
  std::uint64_t sourceGeneration = 0;           // the source's generation at that copy
  std::array<Rect, MaxChangedRects> changed{};  // written into since
  std::size_t changedCount = 0;                 // rectangles in use
};

// A pixel store. Rows are packed, so the pitch equals the width.
struct Store {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint32_t> pixels;          // its own memory, empty while placed elsewhere
  std::span<std::uint32_t> placed;            // memory lent by PlacePixels, if any
  raster::BeforeWrite beforeWrite = nullptr;  // the lender's, called before each write there
  std::int32_t attachedTo = 0;                // the surface that owns it, or 0
  std::uint64_t generation = 0;               // advances with every change of the pixels
  bool handedOut = false;  // View gave out a writable pointer: never tracked again
  CopyRecord record;       // its last whole-surface copy, if tracked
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

bool trackChanges = true;
std::uint64_t copiesRestoredInPart = 0;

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

bool Covers(const Rect& outer, const Rect& inner) {
  return outer.x <= inner.x && outer.y <= inner.y &&
         inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

// Records a write into the rectangle, which lies inside the store.
void Changed(Store& store, const Rect& written) {
  ++store.generation;
  CopyRecord& record = store.record;
  if (record.source == 0) {
    return;
  }
  const auto held = std::span(record.changed).first(record.changedCount);
  if (std::any_of(held.begin(), held.end(), [&](const Rect& r) { return Covers(r, written); })) {
    return;
  }
  if (record.changedCount == MaxChangedRects) {
    record.source = 0;
    return;
  }
  record.changed[record.changedCount++] = written;
}

void ChangedWholly(Store& store) {
  ++store.generation;
  store.record.source = 0;
}

std::uint32_t* PixelsOf(Store& store) {
  return store.placed.empty() ? store.pixels.data() : store.placed.data();
}

const std::uint32_t* PixelsOf(const Store& store) {
  return store.placed.empty() ? store.pixels.data() : store.placed.data();
}

// Lets the lender of a store's memory finish with it before the store writes there.
void AboutToWrite(const Store& store) {
  if (store.beforeWrite != nullptr) {
    store.beforeWrite();
  }
}

raster::PixelView ViewOf(Store& store) {
  return {PixelsOf(store), store.width, store.height, store.width};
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

// The rows a transfer walks: where the first starts in each store and the steps between them.
struct Rows {
  std::uint32_t* dest;       // first destination pixel of the first row
  const std::uint32_t* src;  // its source pixel
  std::ptrdiff_t destPitch;  // pixels from one destination row to the next
  std::ptrdiff_t srcPitch;   // pixels from one source row to the next
  std::ptrdiff_t width;      // pixels in a row
  std::int64_t count;        // rows
};

Rows RowsOf(const raster::PixelView& dest, const raster::PixelView& src, const Transfer& t) {
  Rows rows{dest.pixels + t.y * dest.pitch + t.x,
            src.pixels + t.srcY * src.pitch + t.srcX,
            dest.pitch,
            src.pitch,
            static_cast<std::ptrdiff_t>(t.width),
            t.height};
  // Rows that run straight on into the next in both stores make one long row.
  if (rows.width == dest.pitch && rows.width == src.pitch) {
    rows.width *= static_cast<std::ptrdiff_t>(rows.count);
    rows.count = 1;
  }
  return rows;
}

// One row between two different stores. Nothing aliases, so the compiler vectorises the
// loop without a run-time overlap check.
template <class Op>
void CombineRow(std::uint32_t* __restrict d, const std::uint32_t* __restrict s,
                std::ptrdiff_t width, Op op) {
  for (std::ptrdiff_t k = 0; k < width; ++k) {
    d[k] = op(d[k], s[k]);
  }
}

template <class Op>
void CombineApart(const Rows& rows, Op op) {
  for (std::int64_t i = 0; i < rows.count; ++i) {
    CombineRow(rows.dest + i * rows.destPitch, rows.src + i * rows.srcPitch, rows.width, op);
  }
}

// Within one store, a destination lying after its source in memory is walked backwards, so
// every source pixel is read before the transfer overwrites it.
template <class Op>
void CombineWithin(const Rows& rows, bool backwards, Op op) {
  for (std::int64_t i = 0; i < rows.count; ++i) {
    const std::int64_t row = backwards ? rows.count - 1 - i : i;
    std::uint32_t* d = rows.dest + row * rows.destPitch;
    const std::uint32_t* s = rows.src + row * rows.srcPitch;
    if (backwards) {
      for (std::ptrdiff_t k = rows.width - 1; k >= 0; --k) {
        d[k] = op(d[k], s[k]);
      }
    } else {
      for (std::ptrdiff_t k = 0; k < rows.width; ++k) {
        d[k] = op(d[k], s[k]);
      }
    }
  }
}

template <class Op>
void Combine(const Rows& rows, bool within, bool backwards, Op op) {
  if (within) {
    CombineWithin(rows, backwards, op);
  } else {
    CombineApart(rows, op);
  }
}

void Copy(const Rows& rows, bool within, bool backwards) {
  const auto bytes = static_cast<std::size_t>(rows.width) * sizeof(std::uint32_t);
  for (std::int64_t i = 0; i < rows.count; ++i) {
    const std::int64_t row = backwards ? rows.count - 1 - i : i;
    std::uint32_t* d = rows.dest + row * rows.destPitch;
    const std::uint32_t* s = rows.src + row * rows.srcPitch;
    if (within) {
      std::memmove(d, s, bytes);
    } else {
      std::memcpy(d, s, bytes);
    }
  }
}

// Where the processor may have AVX2, the transfers are built twice and the loader picks the
// build once: 32-byte vectors halve the loads and stores of every row, which is what brings a
// 32 x 32 transfer near a 4 KiB memcpy. The loader's choice is an ELF feature; elsewhere
// there is one build.
#if defined(__x86_64__) && defined(__ELF__)
#define RowClones [[gnu::target_clones("avx2", "default")]]
#else
#define RowClones
#endif

bool IsKnown(std::int32_t rop) {
  return rop == SRCCOPY || rop == SRCAND || rop == SRCINVERT || rop == SRCPAINT || rop == SRCERASE;
}

RowClones void Run(std::int32_t rop, const Rows& rows, bool within, bool backwards) {
  switch (rop) {
    case SRCCOPY:
      Copy(rows, within, backwards);
      break;
    case SRCAND:
      Combine(rows, within, backwards, [](std::uint32_t d, std::uint32_t s) { return d & s; });
      break;
    case SRCINVERT:
      Combine(rows, within, backwards, [](std::uint32_t d, std::uint32_t s) { return d ^ s; });
      break;
    case SRCPAINT:
      Combine(rows, within, backwards, [](std::uint32_t d, std::uint32_t s) { return d | s; });
      break;
    case SRCERASE:
      Combine(rows, within, backwards, [](std::uint32_t d, std::uint32_t s) { return s & ~d; });
      break;
  }
}

Rect RectOf(const Transfer& t) {
  return {static_cast<std::int32_t>(t.x), static_cast<std::int32_t>(t.y),
          static_cast<std::int32_t>(t.width), static_cast<std::int32_t>(t.height)};
}

// A transfer that leaves dest equal to src: same size, no offset, every pixel.
bool IsWholeCopy(const Store& dest, const Store& src, const Transfer& t) {
  return &dest != &src && dest.width == src.width && dest.height == src.height && t.x == 0 &&
         t.y == 0 && t.srcX == 0 && t.srcY == 0 && t.width == dest.width && t.height == dest.height;
}

// A whole-surface copy: where dest still holds this source's unchanged content apart from
// the rectangles written since, only those are copied back.
void CopyWhole(Store& dest, std::int32_t source, Store& src) {
  const raster::PixelView destView = ViewOf(dest);
  const raster::PixelView srcView = ViewOf(src);
  const CopyRecord& record = dest.record;
  if (trackChanges && record.source == source && record.sourceGeneration == src.generation) {
    ++copiesRestoredInPart;
    for (const Rect& r : std::span(record.changed).first(record.changedCount)) {
      Copy(RowsOf(destView, srcView, {r.x, r.y, r.x, r.y, r.width, r.height}), false, false);
    }
  } else {
    Copy(RowsOf(destView, srcView, {0, 0, 0, 0, dest.width, dest.height}), false, false);
  }
  ++dest.generation;
  dest.record = {};
  if (trackChanges && !dest.handedOut && !src.handedOut) {
    dest.record.source = source;
    dest.record.sourceGeneration = src.generation;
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
        PixelsOf(store)[y * store.width + x] = colour;
      }
    }
  }
}

// The part of the store that count glyphs at (x, y) cover, if any.
std::optional<Rect> TextRect(const Store& store, std::int32_t x, std::int32_t y,
                             std::size_t count) {
  const std::int64_t right = std::min<std::int64_t>(
      std::int64_t{x} + static_cast<std::int64_t>(count) * font::GlyphWidth, store.width);
  const std::int64_t bottom =
      std::min<std::int64_t>(std::int64_t{y} + font::GlyphHeight, store.height);
  const std::int64_t left = std::max(std::int64_t{x}, std::int64_t{0});
  const std::int64_t top = std::max(std::int64_t{y}, std::int64_t{0});
  if (left >= right || top >= bottom) {
    return std::nullopt;
  }
  return Rect{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
              static_cast<std::int32_t>(right - left), static_cast<std::int32_t>(bottom - top)};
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
  const Surface* srcSurface = Find<Surface>(hSrcDC);
  Store* dest = StoreOf(hDestDC);
  Store* src = srcSurface ? Find<Store>(srcSurface->store) : nullptr;
  if (dest == nullptr || src == nullptr || !IsKnown(rop)) {
    return 0;
  }
  const auto clipped = Clip({x, y, xSrc, ySrc, width, height}, ViewOf(*dest), ViewOf(*src));
  if (!clipped) {
    return 1;
  }
  // The lender of placed pixels may move them before the write, so the views come after.
  AboutToWrite(*dest);
  const raster::PixelView destView = ViewOf(*dest);
  const raster::PixelView srcView = ViewOf(*src);
  if (rop == SRCCOPY && IsWholeCopy(*dest, *src, *clipped)) {
    CopyWhole(*dest, srcSurface->store, *src);
    return 1;
  }
  const bool within = dest == src;
  const bool backwards = within && (clipped->y > clipped->srcY ||
                                    (clipped->y == clipped->srcY && clipped->x > clipped->srcX));
  Run(rop, RowsOf(destView, srcView, *clipped), within, backwards);
  Changed(*dest, RectOf(*clipped));
  return 1;
}

std::int32_t SetPixel(std::int32_t hdc, std::int32_t x, std::int32_t y, std::int32_t colour) {
  Store* store = StoreOf(hdc);
  if (store == nullptr || !Contains(*store, x, y)) {
    return -1;
  }
  AboutToWrite(*store);
  PixelsOf(*store)[std::ptrdiff_t{y} * store->width + x] = raster::ToStored(colour);
  Changed(*store, {x, y, 1, 1});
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
  if (store == nullptr || shown == 0) {
    return 1;
  }
  AboutToWrite(*store);
  for (std::size_t i = 0; i < shown; ++i) {
    const std::int64_t left = std::int64_t{x} + static_cast<std::int64_t>(i) * font::GlyphWidth;
    DrawGlyph(*store, left, y, font::GlyphOf(static_cast<unsigned char>(text[i])),
              surface->textColour);
  }
  if (const auto drawn = TextRect(*store, x, y, shown)) {
    Changed(*store, *drawn);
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
  Store store;
  store.width = width;
  store.height = height;
  store.pixels = std::move(pixels);
  return Add(std::move(store));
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
    std::copy_n(PixelsOf(*store) + std::ptrdiff_t{row} * store->width, keptWidth,
                resized.begin() + std::ptrdiff_t{row} * width);
  }
  store->pixels = std::move(resized);
  store->placed = {};
  store->beforeWrite = nullptr;
  store->width = width;
  store->height = height;
  ChangedWholly(*store);
}

PixelView View(std::int32_t hdc) {
  Store* store = StoreOf(hdc);
  if (store == nullptr) {
    return {};
  }
  AboutToWrite(*store);
  store->handedOut = true;
  ChangedWholly(*store);
  return ViewOf(*store);
}

ReadOnlyView ReadView(std::int32_t hdc) {
  const Store* store = StoreOf(hdc);
  if (store == nullptr) {
    return {};
  }
  return {PixelsOf(*store), store->width, store->height, store->width};
}

bool PlacePixels(std::int32_t hdc, std::span<std::uint32_t> memory, BeforeWrite beforeWrite) {
  Store* store = StoreOf(hdc);
  const auto size = store != nullptr ? static_cast<std::size_t>(store->width) *
                                           static_cast<std::size_t>(store->height)
                                     : 0;
  if (store == nullptr || (!memory.empty() && memory.size() != size)) {
    return false;
  }
  if (memory.empty() && store->placed.empty()) {
    return true;
  }
  const std::uint32_t* from = PixelsOf(*store);
  if (memory.empty()) {
    store->pixels.assign(from, from + size);
  } else {
    std::copy_n(from, size, memory.begin());
    store->pixels = {};
  }
  store->placed = memory;
  store->beforeWrite = memory.empty() ? nullptr : beforeWrite;
  return true;
}

void SetChangeTracking(bool on) {
  trackChanges = on;
  for (auto& slot : objects) {
    if (Store* store = slot ? std::get_if<Store>(&*slot) : nullptr) {
      store->record = {};
    }
  }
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

std::uint64_t CopiesRestoredInPart() {
  return copiesRestoredInPart;
}

}  // namespace raster
