// The few things the Win32 backend asks of Windows, in our own types. windows.h declares
// GetTickCount, BitBlt, SRCCOPY and more under the names the game gives its own, so the
// files that include windows.h (win32_*_api.cpp) include no other header of ours than this
// one and the constants of keys.h, and the rest of the backend includes this one and never
// windows.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "keys.h"

namespace win32 {

// A message of the window procedure, held until the program asks for events. Nothing the
// game defines runs inside the window procedure.
struct WindowMessage {
  enum class Kind : std::uint8_t { KeyDown, KeyUp, MouseMove, Size, Close, FocusLost, Density };
  Kind kind = Kind::Close;     // what happened
  std::uint16_t scanCode = 0;  // KeyDown, KeyUp: the key's position, a PC scan code
  bool extended = false;       // KeyDown, KeyUp: the scan code has the E0 prefix
  std::int16_t shift = 0;      // KeyDown, KeyUp, MouseMove: modifier bits, or'ed
  std::int16_t button = 0;     // MouseMove: button bits, or'ed
  std::int32_t x = 0;  // MouseMove: pointer in client pixels; Size: client width; Density: dpi
  std::int32_t y = 0;  // MouseMove: pointer in client pixels; Size: client height
};

// Pixels to show: rows of 0x00RRGGBB words, pitch words apart, top row first.
struct Image {
  const std::uint32_t* pixels = nullptr;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t pitch = 0;  // words from one row to the next, at least width
  std::int32_t scale = 1;  // each pixel shown as a scale x scale block
};

// Where the window finds the picture it repaints when uncovered.
using ImageSource = Image (*)();

struct Size {
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// Opens the window, borderless over the work area of the primary monitor, out of the
// taskbar, maximised and with the keyboard. Its messages wait in the queue; a repaint
// draws what the source gives. Returns an empty string, or Windows' reason for failing.
std::string OpenWindow(const std::string& caption, ImageSource source);

// Closes the window, if one is open.
void CloseWindow();

bool WindowIsOpen();

// The client area's size now.
Size ClientSize();

// The window's dots per inch now (96 at 100 %); a Density message tells of a change.
std::int32_t WindowDpi();

// Runs the window procedure for every message Windows holds for this thread, then returns.
void PumpMessages();

// The oldest message the window procedure has queued, if any.
std::optional<WindowMessage> NextMessage();

// Copies the image to the top-left corner of the client area before returning, blown up to
// its scale with the rest of the client area black.
void Present(const Image& image);

// Milliseconds since the system started, wrapping after about 49.7 days.
std::uint32_t TickCount();

// UTF-8 text as Windows' UTF-16 (invalid bytes become U+FFFD).
std::wstring WideOf(const std::string& utf8);

// A message box titled with the caption, with the error icon; returns once it is closed.
void ShowErrorBox(const std::string& caption, const std::string& text);

}  // namespace win32
