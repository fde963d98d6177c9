// Compiled with the game's include path, this must fail: backend.h is not on it.
#include "backend.h"
