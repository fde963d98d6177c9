#include "win32_keys.h"

#include <array>
#include <utility>

#include "keys.h"

namespace {

// Scan codes of the PC keyboard (set 1) fit a byte; the E0 prefix makes a second table.
using KeyTable = std::array<std::int16_t, 256>;

// The letter rows, left to right, and where each row starts.
constexpr std::pair<std::uint8_t, const char*> LetterRows[] = {
    {0x10, "QWERTYUIOP"},
    {0x1E, "ASDFGHJKL"},
    {0x2C, "ZXCVBNM"},
};

constexpr std::pair<std::uint8_t, std::int16_t> PlainKeys[] = {
    {0x01, keys::Escape},
    {0x0B, '0'},
    {0x0C, keys::Minus},
    {0x0D, keys::Equals},
    {0x0E, keys::Backspace},
    {0x0F, keys::Tab},
    {0x1A, keys::LeftBracket},
    {0x1B, keys::RightBracket},
    {0x1C, keys::Return},
    {0x1D, keys::Control},
    {0x27, keys::Semicolon},
    {0x28, keys::Apostrophe},
    {0x29, keys::Grave},
    {0x2A, keys::Shift},
    {0x2B, keys::Backslash},
    {0x33, keys::Comma},
    {0x34, keys::Period},
    {0x35, keys::Slash},
    {0x36, keys::Shift},
    {0x37, keys::Multiply},
    {0x38, keys::Alt},
    {0x39, keys::Space},
    {0x3A, keys::CapsLock},
    {0x45, keys::Pause},
    {0x4A, keys::Subtract},
    {0x4E, keys::Add},
    {0x53, keys::Decimal},
    {0x57, keys::F11},
    {0x58, keys::F12},
    // The keypad's digits, as its keys lie: 7 8 9 / 4 5 6 / 1 2 3 / 0.
    {0x47, keys::Numpad0 + 7},
    {0x48, keys::Numpad0 + 8},
    {0x49, keys::Numpad0 + 9},
    {0x4B, keys::Numpad0 + 4},
    {0x4C, keys::Numpad0 + 5},
    {0x4D, keys::Numpad0 + 6},
    {0x4F, keys::Numpad0 + 1},
    {0x50, keys::Numpad0 + 2},
    {0x51, keys::Numpad0 + 3},
    {0x52, keys::Numpad0},
};

constexpr std::pair<std::uint8_t, std::int16_t> ExtendedKeys[] = {
    {0x1C, keys::Return}, {0x1D, keys::Control}, {0x35, keys::Divide}, {0x38, keys::Alt},
    {0x47, keys::Home},   {0x48, keys::Up},      {0x49, keys::PageUp}, {0x4B, keys::Left},
    {0x4D, keys::Right},  {0x4F, keys::End},     {0x50, keys::Down},   {0x51, keys::PageDown},
    {0x52, keys::Insert}, {0x53, keys::Delete},
};

constexpr KeyTable MakePlainTable() {
  KeyTable table{};
  for (const auto& [first, letters] : LetterRows) {
    for (int i = 0; letters[i] != '\0'; ++i) {
      table[first + i] = letters[i];
    }
  }
  for (int digit = 1; digit <= 9; ++digit) {
    table[0x01 + digit] = static_cast<std::int16_t>('0' + digit);
  }
  // F1 to F10 lie in one run; F11 and F12 came later and sit apart.
  for (int key = 0; key < 10; ++key) {
    table[0x3B + key] = static_cast<std::int16_t>(keys::F1 + key);
  }
  for (const auto& [scanCode, key] : PlainKeys) {
    table[scanCode] = key;
  }
  return table;
}

constexpr KeyTable MakeExtendedTable() {
  KeyTable table{};
  for (const auto& [scanCode, key] : ExtendedKeys) {
    table[scanCode] = key;
  }
  return table;
}

constexpr KeyTable PlainCodes = MakePlainTable();
constexpr KeyTable ExtendedCodes = MakeExtendedTable();

}  // namespace

std::int16_t VirtualKeyOfScanCode(std::uint16_t scanCode, bool extended) {
  if (scanCode >= PlainCodes.size()) {
    return 0;
  }
  return extended ? ExtendedCodes[scanCode] : PlainCodes[scanCode];
}
