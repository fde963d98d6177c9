// The browser's keys in the terms of our events. Plain code, checked on every platform.
#pragma once

#include <cstdint>
#include <string_view>

// The virtual-key code of the key at a physical position, from KeyboardEvent.code ("KeyE" is
// 'E' whatever the layout, "ArrowUp" 38), or 0 for a key the program does not know.
std::int16_t VirtualKeyOfCode(std::string_view code);

// The button bits of an event (keys.h) from MouseEvent.buttons (1 primary, 2 secondary,
// 4 auxiliary, 8 and 16 the back and forward buttons, which events do not carry).
std::int16_t ButtonStateOf(unsigned short pressed);

// Whether the game answers to the key: the browser's own action for it (scrolling the page
// with the arrows, say) is kept back.
bool IsGameKey(std::int16_t keyCode);
