#include "sdl_window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "backend.h"
#include "display_scale.h"
#include "platform.h"
#include "raster.h"
#include "sdl_density.h"
#include "sdl_handles.h"
#include "sdl_pacing.h"
#include "wayland/wayland_connection_loss.h"
#include "wayland/wayland_layout.h"
#include "wayland/wayland_present.h"
#include "window.h"
#include "x11/x11_connection_loss.h"
#include "x11/x11_present.h"

namespace {

WindowHandle mainWindow;
// Device pixels per 120 units of SDL's sizes and pointer positions, taken again at each pump:
// read off the display's bounds, too costly for every pointer move and present.
std::int32_t devicePixelsPer120Units = wayland_present::WholeScale;
SurfaceHandle zoomSource;  // the image as SDL sees it, for a zoom through the window surface

// Resizable only so that a window manager may maximise it; borderless windows have no frame
// for the user to drag.
constexpr Uint32 WindowFlags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_MAXIMIZED |
                               SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN;

SDL_Surface* WindowSurface() {
  // SDL hands back the surface it holds while it is valid and makes a new one after a resize
  // has invalidated it, so asking each time never draws into a freed surface.
  SDL_Surface* surface = SDL_GetWindowSurface(mainWindow.get());
  if (surface == nullptr) {
    ReportFatalError(std::string("Cannot draw into the window: ") + SDL_GetError());
  }
  return surface;
}

// Opens one of our own presents, which put the image on screen without a copy by SDL: on
// Wayland into wl_shm buffers, on X11 through shared memory. Returns why neither opened.
std::string OpenOwnPresent() {
  std::string whyNot = wayland_present::Open(mainWindow.get());
  devicePixelsPer120Units = wayland_present::PixelsPer120Units(mainWindow.get());
  SetDisplayScale(display_scale::Choose(DisplayScaleOf(mainWindow.get())));
  if (!whyNot.empty()) {
    whyNot = x11_present::Open(mainWindow.get(), DisplayScale());
  }
  // Where SDL's window surface is used, on X11 it then goes to the server through shared
  // memory, about 1.5 ms for a 1920 x 1080 frame, where software OpenGL takes about 17 ms.
  // On Wayland SDL 2 has no surface without its renderer, so there SDL keeps its own choice.
  // Read when the first window surface is made.
  if (!OnWayland()) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  return whyNot;
}

void OpenMainWindow() {
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
    ReportFatalError(std::string("Cannot read the size of the screen: ") + SDL_GetError());
  }
  // Maximised is only a request to the window manager; a bare X server has none. Made over
  // the whole usable area, the window is as good as maximised either way, and stays centred
  // should a window manager restore it.
  mainWindow.reset(
      SDL_CreateWindow("Quorvel", usable.x, usable.y, usable.w, usable.h, WindowFlags));
  if (!mainWindow) {
    ReportFatalError(std::string("Cannot open the window: ") + SDL_GetError());
  }
  x11_present::EndOnLoss(mainWindow.get());
  const std::string whyNot = OpenOwnPresent();
  // Which way frames go, told on request only: a line on every start would clutter play.
  const char* debug = SDL_getenv("QUORVEL_DEBUG_PRESENT");
  if (debug != nullptr && std::string_view(debug) == "1") {
    std::cerr << (wayland_present::IsOpen() ? "present: Wayland shared memory, device pixels"
                  : x11_present::IsOpen()   ? "present: X11 shared memory, drawn in place"
                                            : "present: SDL window surface (" + whyNot + ")")
              << std::endl;
  }
}

// Rows of the image copied unchanged: the window surface stores the same 0x00RRGGBB words.
void CopyRows(const raster::ReadOnlyView& image, const SDL_Surface& screen, int width, int height) {
  const auto rowBytes = static_cast<std::size_t>(width) * sizeof(std::uint32_t);
  for (int y = 0; y < height; ++y) {
    std::memcpy(static_cast<std::uint8_t*>(screen.pixels) + std::ptrdiff_t{y} * screen.pitch,
                image.pixels + y * image.pitch, rowBytes);
  }
}

std::pair<int, int> SizeInPixels() {
  int width = 0;
  int height = 0;
  if (wayland_present::IsOpen()) {
    // In SDL's units, as the pointer comes: SDL 2 counts the window's pixels in them too,
    // SDL 3 (under sdl2-compat) in its own buffer's, which are not ours.
    SDL_GetWindowSize(mainWindow.get(), &width, &height);
    return {wayland_present::RoundedDevicePixels(width, devicePixelsPer120Units),
            wayland_present::RoundedDevicePixels(height, devicePixelsPer120Units)};
  }
  SDL_GetWindowSizeInPixels(mainWindow.get(), &width, &height);
  return {width, height};
}

// The client area's size in pixels, after SDL's window surface, if in use, has been taken
// again for it.
std::pair<int, int> ClientSize() {
  const std::pair<int, int> size = SizeInPixels();
  if (!x11_present::IsOpen() && !wayland_present::IsOpen()) {
    WindowSurface();
  }
  return size;
}

// The image as an SDL surface over its own pixels, made anew only when they move or resize.
SDL_Surface& ImageSurface(const raster::ReadOnlyView& image) {
  SurfaceHandle& wrapped = zoomSource;
  if (!wrapped || wrapped->pixels != image.pixels || wrapped->w != image.width ||
      wrapped->h != image.height) {
    wrapped.reset(SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint32_t*>(image.pixels), image.width, image.height, 32,
        static_cast<int>(image.pitch * sizeof(std::uint32_t)), SDL_PIXELFORMAT_RGB888));
    if (!wrapped) {
      ReportFatalError(std::string("Cannot draw into the window: ") + SDL_GetError());
    }
  }
  return *wrapped;
}

// The image blown up scale times by SDL's nearest-pixel blit, the leftover edges black.
void ZoomRows(const raster::ReadOnlyView& image, SDL_Surface& screen, int scale) {
  SDL_Rect shown{0, 0, std::min(image.width, screen.w / scale) * scale,
                 std::min(image.height, screen.h / scale) * scale};
  SDL_Rect source{0, 0, shown.w / scale, shown.h / scale};
  SDL_BlitScaled(&ImageSurface(image), &source, &screen, &shown);
  const Uint32 black = SDL_MapRGB(screen.format, 0, 0, 0);
  const SDL_Rect right{shown.w, 0, screen.w - shown.w, screen.h};
  const SDL_Rect below{0, shown.h, shown.w, screen.h - shown.h};
  SDL_FillRect(&screen, &right, black);
  SDL_FillRect(&screen, &below, black);
}

// Through SDL's window surface: the image copied into it (converted, should its pixels be
// other than 0x00RRGGBB words) or zoomed, then the whole surface put on screen.
void PresentThroughSurface() {
  SDL_Surface* screen = WindowSurface();
  const raster::ReadOnlyView image = raster::ReadView(DrawingAreaSurface());
  if (DisplayScale() > 1) {
    if (image.pixels != nullptr && image.width > 0 && image.height > 0) {
      ZoomRows(image, *screen, DisplayScale());
    }
    SDL_UpdateWindowSurface(mainWindow.get());
    return;
  }
  const int width = std::min(image.width, screen->w);
  const int height = std::min(image.height, screen->h);
  if (image.pixels != nullptr && width > 0 && height > 0) {
    if (SDL_MUSTLOCK(screen)) {
      SDL_LockSurface(screen);
    }
    if (screen->format->format == SDL_PIXELFORMAT_RGB888) {
      CopyRows(image, *screen, width, height);
    } else {
      SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_RGB888, image.pixels,
                        static_cast<int>(image.pitch * sizeof(std::uint32_t)),
                        screen->format->format, screen->pixels, screen->pitch);
    }
    if (SDL_MUSTLOCK(screen)) {
      SDL_UnlockSurface(screen);
    }
  }
  SDL_UpdateWindowSurface(mainWindow.get());
}

}  // namespace

bool OnWayland() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && std::string_view(driver) == "wayland";
}

void TakeFocus(SDL_Window* window) {
  if (OnWayland()) {
    return;
  }
  SDL_RaiseWindow(window);
  SDL_SetWindowInputFocus(window);
}

void TakeClientSize() {
  const auto [width, height] = ClientSize();
  DeliverClientSize(width, height);
}

std::int32_t InDevicePixels(std::int32_t units) {
  return units * devicePixelsPer120Units / wayland_present::WholeScale;
}

void FollowOutputScale() {
  const bool changed = wayland_present::DeviceScaleChanged();
  devicePixelsPer120Units = wayland_present::PixelsPer120Units(mainWindow.get());
  if (changed) {
    SetDisplayScale(display_scale::Choose(DisplayScaleOf(mainWindow.get())));
    TakeClientSize();
  }
}

SDL_Window* MainWindow() {
  return mainWindow.get();
}

void CloseMainWindow() {
  CloseDisplayPacing();
  wayland_present::Close();
  x11_present::Close();
  zoomSource.reset();
  mainWindow.reset();
  devicePixelsPer120Units = wayland_present::WholeScale;
  SetClientSize(0, 0);
}

void EndIfDisplayLost() {
  wayland_present::EndIfLost(mainWindow.get());
}

void Form::Show() const {
  if (!mainWindow) {
    OpenMainWindow();
  }
  SDL_ShowWindow(mainWindow.get());
  // Asked again once shown: SDL 3 on X11 (under sdl2-compat) reports the window restored soon
  // after the window manager maximised it at the map, and from then on holds back every resize
  // the window manager makes, as when a panel comes or goes, waiting for a change of state that
  // never comes. Asked again, it counts the window maximised, as SDL 2 does from the start.
  SDL_MaximizeWindow(mainWindow.get());
  TakeFocus(mainWindow.get());
  const auto [width, height] = ClientSize();
  DeliverShownSize(width, height);
}

void PresentDrawingArea() {
  if (!mainWindow) {
    return;
  }
  if (wayland_present::IsOpen()) {
    const auto [width, height] = SizeInPixels();
    wayland_present::Present(DrawingAreaSurface(), width, height, DisplayScale());
  } else if (x11_present::IsOpen()) {
    const auto [width, height] = SizeInPixels();
    x11_present::Present(DrawingAreaSurface(), width, height, DisplayScale());
  } else {
    PresentThroughSurface();
  }
}
