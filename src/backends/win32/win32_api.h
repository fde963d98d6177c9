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

// A pad's state as XInput reports it (its XINPUT_GAMEPAD), in our own types.
struct GamepadState {
  std::uint16_t buttons = 0;  // the bits of xinput below, or'ed
  std::int16_t thumbLX = 0;   // left stick, -32768 (left) to 32767 (right)
  std::int16_t thumbLY = 0;   // left stick, -32768 (down) to 32767 (up)
  std::int16_t thumbRX = 0;   // right stick's horizontal axis
};

// XInput's button bits, as xinput.h numbers them.
namespace xinput {
inline constexpr std::uint16_t DpadUp = 0x0001;
inline constexpr std::uint16_t DpadDown = 0x0002;
inline constexpr std::uint16_t DpadLeft = 0x0004;
inline constexpr std::uint16_t DpadRight = 0x0008;
inline constexpr std::uint16_t Back = 0x0020;
}  // namespace xinput

// XInput's pad slots, 0 to GamepadSlots - 1.
inline constexpr std::uint32_t GamepadSlots = 4;

// The state of the pad in `slot`, or nothing when the slot is empty or Windows has no XInput
// (xinput1_4.dll, else xinput9_1_0.dll, loaded on first use). Asking an empty slot is slow.
std::optional<GamepadState> ReadGamepad(std::uint32_t slot);

// Waits for the desktop compositor's next pass (DwmFlush) while composition is on; false at
// once where it is off or Windows has no dwmapi.dll (loaded on first use).
bool AwaitComposition();

// The refresh rate of the monitor the window is on in frames a second, or nothing where
// Windows reports only the hardware's default.
std::optional<std::int32_t> RefreshRate();

// Milliseconds since the system started, wrapping after about 49.7 days.
std::uint32_t TickCount();

// UTF-8 text as Windows' UTF-16 (invalid bytes become U+FFFD).
std::wstring WideOf(const std::string& utf8);

// A message box titled with the caption, with the error icon; returns once it is closed.
void ShowErrorBox(const std::string& caption, const std::string& text);

}  // namespace win32
