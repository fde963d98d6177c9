// SDL's message box draws its text with the window system's fonts; an X server without core
// fonts (a fresh Debian with no font packages) cannot show it. The window here needs nothing
// but SDL and the built-in font: the message is drawn on a raster surface and copied in.
#include "sdl_fatal_message.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "end_request.h"
#include "font.h"
#include "raster.h"
#include "sdl_handles.h"
#include "sdl_window.h"
#include "text_lines.h"
#include "wayland/wayland_layout.h"
#include "wayland/wayland_present.h"

namespace {

constexpr const char* Title = "Quorvel";
constexpr std::string_view ClosingHint = "Enter, Escape or a click closes this window.";
constexpr std::size_t Columns = 64;
constexpr std::size_t MostLines = 40;  // a message longer than that ends in "..."
constexpr int Margin = 16;             // pixels around the text
constexpr int LineHeight = font::GlyphHeight + 3;
constexpr std::int32_t TextColour = 0x00FFFFFF;  // white on the store's black

struct SurfaceFreer {
  void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};

// A raster surface with its own store, released with it.
class RasterSurface {
 public:
  RasterSurface(int width, int height) : handle_(CreateCompatibleDC(0)) {
    SelectObject(handle_, CreateCompatibleBitmap(handle_, width, height));
  }
  RasterSurface(const RasterSurface&) = delete;
  RasterSurface& operator=(const RasterSurface&) = delete;
  ~RasterSurface() { DeleteDC(handle_); }
  std::int32_t Handle() const { return handle_; }

 private:
  std::int32_t handle_;
};

// The message in lines, a blank line, and how to close the window.
std::vector<std::string> PageOf(const std::string& message) {
  std::vector<std::string> lines = WrapText(message, Columns);
  if (lines.size() > MostLines) {
    lines.resize(MostLines);
    lines.back() = "...";
  }
  lines.emplace_back();
  lines.emplace_back(ClosingHint);
  return lines;
}

std::size_t WidestLine(const std::vector<std::string>& lines) {
  std::size_t widest = 0;
  for (const std::string& line : lines) {
    widest = std::max(widest, line.size());
  }
  return widest;
}

void DrawLines(const RasterSurface& page, const std::vector<std::string>& lines) {
  raster::SetTextColor(page.Handle(), TextColour);
  int y = Margin;
  for (const std::string& line : lines) {
    TextOutA(page.Handle(), Margin, y, line, static_cast<std::int32_t>(line.size()));
    y += LineHeight;
  }
}

// Our Wayland present for the message window, let go before the page it shows.
struct WaylandPresentCloser {
  WaylandPresentCloser() = default;
  WaylandPresentCloser(const WaylandPresentCloser&) = delete;
  WaylandPresentCloser& operator=(const WaylandPresentCloser&) = delete;
  ~WaylandPresentCloser() { wayland_present::Close(); }
};

// Copies the page into the window: on Wayland through our own present, each pixel as large as
// the game's would be; elsewhere through SDL's window surface, converting to its pixel format.
bool Present(SDL_Window* window, const RasterSurface& page) {
  if (wayland_present::IsOpen()) {
    const std::int32_t per120 = wayland_present::PixelsPer120Units(window);
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    wayland_present::Present(page.Handle(), wayland_present::RoundedDevicePixels(width, per120),
                             wayland_present::RoundedDevicePixels(height, per120),
                             wayland_present::DeviceScale());
    return true;
  }
  // The store is this function's own, so writing access costs nothing elsewhere.
  const raster::PixelView pixels = raster::View(page.Handle());
  const std::unique_ptr<SDL_Surface, SurfaceFreer> image{SDL_CreateRGBSurfaceWithFormatFrom(
      pixels.pixels, pixels.width, pixels.height, 32,
      static_cast<int>(pixels.pitch * sizeof(std::uint32_t)), SDL_PIXELFORMAT_RGB888)};
  SDL_Surface* screen = SDL_GetWindowSurface(window);
  return image && screen != nullptr &&
         SDL_BlitSurface(image.get(), nullptr, screen, nullptr) == 0 &&
         SDL_UpdateWindowSurface(window) == 0;
}

bool IsClosingKey(const SDL_KeyboardEvent& key) {
  const SDL_Scancode code = key.keysym.scancode;
  return key.repeat == 0 && (code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER ||
                             code == SDL_SCANCODE_ESCAPE);
}

enum class Outcome : std::uint8_t { Closed, Redraw, Ignored };

// What an event of the window means for it; events of windows gone before it count for nothing.
Outcome OutcomeOf(const SDL_Event& event, Uint32 windowId) {
  switch (event.type) {
    case SDL_KEYDOWN:
      return event.key.windowID == windowId && IsClosingKey(event.key) ? Outcome::Closed
                                                                       : Outcome::Ignored;
    case SDL_MOUSEBUTTONUP:
      return event.button.windowID == windowId ? Outcome::Closed : Outcome::Ignored;
    case SDL_WINDOWEVENT:
      if (event.window.windowID != windowId) {
        return Outcome::Ignored;
      }
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
        return Outcome::Closed;
      }
      return event.window.event == SDL_WINDOWEVENT_EXPOSED ? Outcome::Redraw : Outcome::Ignored;
    case SDL_QUIT:
      return Outcome::Closed;
    default:
      return Outcome::Ignored;
  }
}

// Shows the page until the person closes it. False, with SDL's error set, when the window
// cannot be opened or drawn.
bool ShowOwnWindow(const std::string& message) {
  const std::vector<std::string> lines = PageOf(message);
  const int width = 2 * Margin + static_cast<int>(WidestLine(lines)) * font::GlyphWidth;
  const int height = 2 * Margin + static_cast<int>(lines.size()) * LineHeight;
  RasterSurface page(width, height);
  DrawLines(page, lines);

  const WindowHandle window{SDL_CreateWindow(Title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                             width, height, SDL_WINDOW_HIDDEN)};
  if (!window) {
    return false;
  }
  // Whatever was queued for the game's window is no answer to this one.
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  SDL_ShowWindow(window.get());
  TakeFocus(window.get());
  const WaylandPresentCloser closer;
  if (wayland_present::Open(window.get()).empty()) {
    // The window's size in SDL's units that holds the page at S, each page pixel S x S device
    // pixels: a logical size of whole device pixels, which the compositor shows without
    // scaling, in SDL's units (SDL 3 counts device pixels, SDL 2 logical units).
    const std::int32_t scale = wayland_present::DeviceScale();
    const std::int32_t device120 = wayland_present::DeviceScaleIn120ths();
    const std::int32_t per120 = wayland_present::PixelsPer120Units(window.get());
    const auto fitting = [&](int pagePixels) {
      using namespace wayland_present;
      const int logical = WholeDeviceUnits(RoundedUnits(pagePixels * scale, device120), device120);
      return RoundedUnits(RoundedDevicePixels(logical, device120), per120);
    };
    const int fittingWidth = fitting(width);
    const int fittingHeight = fitting(height);
    if (fittingWidth != width || fittingHeight != height) {
      SDL_SetWindowSize(window.get(), fittingWidth, fittingHeight);
    }
  }
  if (!Present(window.get(), page)) {
    return false;
  }
  const Uint32 windowId = SDL_GetWindowID(window.get());
  SDL_Event event;
  while (SDL_WaitEvent(&event) != 0) {
    const Outcome outcome = OutcomeOf(event, windowId);
    if (outcome == Outcome::Closed) {
      return true;
    }
    if (outcome == Outcome::Redraw && !Present(window.get(), page)) {
      return false;
    }
  }
  return false;
}

}  // namespace

void ShowFatalMessage(const std::string& message) {
  // The main loop answers the requests to end, and it waits here for the message box (zenity's,
  // for one); the process is ending anyway, so they end it as they would any other.
  ReleaseEndRequests();
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, Title, message.c_str(), nullptr) == 0) {
    return;
  }
  std::cerr << "The system's message box could not be shown (" << SDL_GetError()
            << "); the message is shown in a window of its own." << std::endl;
  if (!ShowOwnWindow(message)) {
    std::cerr << "The message could not be shown in a window of its own either: " << SDL_GetError()
              << std::endl;
  }
}
