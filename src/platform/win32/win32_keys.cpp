#include "win32_keys.h"

#include <array>
#include <utility>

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
    {0x01, 27},
    {0x0B, '0'},
    {0x0C, 189},
    {0x0D, 187},
    {0x0E, 8},
    {0x0F, 9},
    {0x1A, 219},
    {0x1B, 221},
    {0x1C, 13},
    {0x1D, 17},
    {0x27, 186},
    {0x28, 222},
    {0x29, 192},
    {0x2A, 16},
    {0x2B, 220},
    {0x33, 188},
    {0x34, 190},
    {0x35, 191},
    {0x36, 16},
    {0x37, 106},
    {0x38, 18},
    {0x39, 32},
    {0x3A, 20},
    {0x45, 19},
    {0x4A, 109},
    {0x4E, 107},
    {0x53, 110},
    {0x57, 122},
    {0x58, 123},
    // The keypad's digits, as its keys lie: 7 8 9 / 4 5 6 / 1 2 3 / 0.
    {0x47, 103},
    {0x48, 104},
    {0x49, 105},
    {0x4B, 100},
    {0x4C, 101},
    {0x4D, 102},
    {0x4F, 97},
    {0x50, 98},
    {0x51, 99},
    {0x52, 96},
};

constexpr std::pair<std::uint8_t, std::int16_t> ExtendedKeys[] = {
    {0x1C, 13}, {0x1D, 17}, {0x35, 111}, {0x38, 18}, {0x47, 36}, {0x48, 38}, {0x49, 33},
    {0x4B, 37}, {0x4D, 39}, {0x4F, 35},  {0x50, 40}, {0x51, 34}, {0x52, 45}, {0x53, 46},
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
    table[0x3B + key] = static_cast<std::int16_t>(112 + key);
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
