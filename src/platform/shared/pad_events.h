// The first pad's readings delivered as the events the game already takes, once a pump, so
// that a session played with a pad records and replays as keys and pointer moves.
#pragma once

#include "pad.h"

// Delivers what changed since the last reading: the old movement key up before the new one
// goes down (in the same pump, so no pass sees the ball stopped), Back as Escape, and the
// right stick's turn as a MouseMove from the last pointer position, or the centre.
void DeliverPadReading(const PadReading& reading);

// The pad went: every key it holds is let go at once.
void ReleasePad();
