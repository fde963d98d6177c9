// XInput's pad in the terms of the shared pad mapping (pad.h), and its polling.
#pragma once

#include "pad.h"
#include "win32_api.h"

// The reading of an XInput pad: sticks scaled to -1 to 1 with up negative, as every backend
// gives them, the d-pad and Back from their button bits.
PadReading ReadingOfGamepad(const win32::GamepadState& state);

// Delivers the playing pad's state, once a pump. With no pad playing, the slots are probed
// in order about once a second, and the first connected one plays; a pad that goes lets go
// of what it held at once.
void DeliverGamepad();
