// Compiled with the game's include path, this must succeed: what the game may see is on it.
#include "form_events.h"
#include "platform.h"
#include "raster.h"
