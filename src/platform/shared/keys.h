// The names of keys, modifiers and mouse buttons as events carry them. Key codes are the
// virtual-key codes of a PC keyboard under Windows, which the game's handlers answer to;
// letters and digits are their capital ASCII codes ('A' to 'Z', '0' to '9').
#pragma once

#include <cstdint>

namespace keys {

inline constexpr std::int16_t Backspace = 8;
inline constexpr std::int16_t Tab = 9;
inline constexpr std::int16_t Return = 13;
inline constexpr std::int16_t Shift = 16;
inline constexpr std::int16_t Control = 17;
inline constexpr std::int16_t Alt = 18;
inline constexpr std::int16_t Pause = 19;
inline constexpr std::int16_t CapsLock = 20;
inline constexpr std::int16_t Escape = 27;
inline constexpr std::int16_t Space = 32;
inline constexpr std::int16_t PageUp = 33;
inline constexpr std::int16_t PageDown = 34;
inline constexpr std::int16_t End = 35;
inline constexpr std::int16_t Home = 36;
inline constexpr std::int16_t Left = 37;
inline constexpr std::int16_t Up = 38;
inline constexpr std::int16_t Right = 39;
inline constexpr std::int16_t Down = 40;
inline constexpr std::int16_t Insert = 45;
inline constexpr std::int16_t Delete = 46;
inline constexpr std::int16_t Numpad0 = 96;  // to Numpad9 = 105, in order
inline constexpr std::int16_t Multiply = 106;
inline constexpr std::int16_t Add = 107;
inline constexpr std::int16_t Subtract = 109;
inline constexpr std::int16_t Decimal = 110;
inline constexpr std::int16_t Divide = 111;
inline constexpr std::int16_t F1 = 112;  // to F12 = 123, in order
inline constexpr std::int16_t F11 = 122;
inline constexpr std::int16_t F12 = 123;
// The punctuation keys, named after what they carry on a US layout.
inline constexpr std::int16_t Semicolon = 186;
inline constexpr std::int16_t Equals = 187;
inline constexpr std::int16_t Comma = 188;
inline constexpr std::int16_t Minus = 189;
inline constexpr std::int16_t Period = 190;
inline constexpr std::int16_t Slash = 191;
inline constexpr std::int16_t Grave = 192;
inline constexpr std::int16_t LeftBracket = 219;
inline constexpr std::int16_t Backslash = 220;
inline constexpr std::int16_t RightBracket = 221;
inline constexpr std::int16_t Apostrophe = 222;

}  // namespace keys

// The bits of Event::shift.
namespace modifiers {

inline constexpr std::int16_t Shift = 1;
inline constexpr std::int16_t Ctrl = 2;
inline constexpr std::int16_t Alt = 4;

constexpr std::int16_t Of(bool shift, bool ctrl, bool alt) {
  return static_cast<std::int16_t>((shift ? Shift : 0) | (ctrl ? Ctrl : 0) | (alt ? Alt : 0));
}

}  // namespace modifiers

// The bits of Event::button.
namespace buttons {

inline constexpr std::int16_t Left = 1;
inline constexpr std::int16_t Right = 2;
inline constexpr std::int16_t Middle = 4;

constexpr std::int16_t Of(bool left, bool right, bool middle) {
  return static_cast<std::int16_t>((left ? Left : 0) | (right ? Right : 0) | (middle ? Middle : 0));
}

}  // namespace buttons
