// What the game may ask of its window platform: one window, frmMain, whose client area is
// filled by one drawing area, picMain; event pumping; ending the process; a millisecond
// tick counter; the picture loader; the program's folder. Events reach the program through
// the handlers of form_events.h. Surfaces are drawn through raster.h.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "form_events.h"

// The separator of folder names in a path on this platform.
inline constexpr char PathSeparator = static_cast<char>(std::filesystem::path::preferred_separator);

// The window: borderless, maximised, caption "Quorvel", kept out of the taskbar.
struct Form {
  // Makes the window visible and maximised, delivering its first Resize before returning.
  void Show() const;
  // Client area size in pixels.
  float ScaleWidth() const;
  float ScaleHeight() const;
  // A surface to make compatible off-screen surfaces from.
  std::int32_t hDC() const;
};

// The drawing area at (0, 0) of the window, no border, fore colour white, with a persistent
// image: drawing goes to an off-screen store that the platform puts on screen.
struct PictureBox {
  // Inner size in pixels, read afresh at each call.
  float ScaleWidth() const;
  float ScaleHeight() const;
  // New size in pixels; the persistent image keeps its top-left content.
  void SetWidth(float width) const;
  void SetHeight(float height) const;
  // The persistent image's surface: one handle for the life of the window, across resizes.
  std::int32_t hDC() const;
  // Puts the persistent image on screen before returning.
  void Refresh() const;
};

struct Application {
  // The folder of the executable, without a trailing separator.
  std::string Path() const;
};

inline constexpr Form frmMain{};
inline constexpr PictureBox picMain{};
inline constexpr Application App{};

// Dispatches every pending window and input event to its handler, then returns. In a paced
// run (--vsync, --max-fps) the first call after each Refresh waits for the next frame's slot
// first, so the frame drawn next shows what came during the wait.
void DoEvents();

// Ends the process at once: no further program code and no further handler runs.
[[noreturn]] void End();

// Milliseconds since the system started, as a signed 32-bit value; only differences matter
// and they stay right across the counter's wrap when taken modulo 2^32.
std::int32_t GetTickCount();

// A loaded picture; only its bitmap handle is used.
struct StdPicture {
  std::int32_t Handle = 0;  // pixel store holding the picture, for SelectObject
};

// Loads a BMP file. A missing, unreadable or undecodable file ends the program with a report
// that names the path and the reason; it never returns a broken picture.
StdPicture LoadPicture(const std::string& path);
