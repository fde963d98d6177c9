// The Win32 backend reads keys by their position: scan codes, with or without the E0 prefix,
// give the virtual-key codes the game answers to, whatever the keyboard layout.
#include <gtest/gtest.h>

#include "win32_keys.h"

namespace {

struct Case {
  std::uint16_t scanCode;
  bool extended;
  std::int16_t keyCode;
};

TEST(Win32Keys, ScanCodesGiveTheKeyCodesOfTheirPositions) {
  const Case cases[] = {
      {0x12, false, 69},   // E
      {0x1F, false, 83},   // S
      {0x20, false, 68},   // D
      {0x21, false, 70},   // F
      {0x10, false, 81},   // Q, where AZERTY has A
      {0x2C, false, 90},   // Z, where AZERTY has W
      {0x01, false, 27},   // Escape
      {0x48, true, 38},    // Up arrow
      {0x50, true, 40},    // Down arrow
      {0x4B, true, 37},    // Left arrow
      {0x4D, true, 39},    // Right arrow
      {0x48, false, 104},  // keypad 8, the same scan code without the prefix
      {0x4B, false, 100},  // keypad 4
      {0x52, false, 96},   // keypad 0
      {0x0B, false, 48},   // 0 on the digit row
      {0x02, false, 49},   // 1
      {0x3B, false, 112},  // F1
      {0x44, false, 121},  // F10
      {0x57, false, 122},  // F11
      {0x1D, true, 17},    // right Ctrl
      {0x2A, false, 16},   // left Shift
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VirtualKeyOfScanCode(c.scanCode, c.extended), c.keyCode)
        << "scan code " << c.scanCode << (c.extended ? " with E0" : "");
  }
}

TEST(Win32Keys, UnknownPositionsGiveNoKey) {
  for (const Case& c : {Case{0x00, false, 0}, Case{0x12, true, 0}, Case{0x7F, false, 0},
                        Case{0xFF, true, 0}, Case{0x100, false, 0}, Case{0xFFFF, true, 0}}) {
    EXPECT_EQ(VirtualKeyOfScanCode(c.scanCode, c.extended), 0) << "scan code " << c.scanCode;
  }
}

}  // namespace
