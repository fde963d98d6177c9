// Physical keys and modifier states of SDL in the terms of our events.
#pragma once

#include <SDL.h>

#include <cstdint>

// The virtual-key code of the key at a physical position, whatever the keyboard layout
// ('E' for the key right of W on a QWERTY board), or 0 for a key the program does not know.
std::int16_t VirtualKeyOf(SDL_Scancode scancode);

// The modifier bits of keys.h, or'ed, from SDL's modifier state.
std::int16_t ShiftStateOf(Uint16 modifiers);

// The button bits of keys.h, or'ed, from SDL's mouse button mask.
std::int16_t ButtonStateOf(Uint32 buttons);
