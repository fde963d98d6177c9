// Physical keys of a PC keyboard in the terms of our events.
#pragma once

#include <cstdint>

// The virtual-key code of the key at a physical position, given by its scan code (bits 16
// to 23 of a key message's lParam) and whether it carries the E0 prefix (bit 24), whatever
// the keyboard layout: 'E' for the key right of W on a QWERTY board, also on AZERTY or
// Dvorak. 0 for a key the program does not know.
std::int16_t VirtualKeyOfScanCode(std::uint16_t scanCode, bool extended);
