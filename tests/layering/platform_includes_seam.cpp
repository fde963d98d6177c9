// Compiled with the platform's include path, this must succeed: the seam a backend uses is on it.
#include "backend.h"
#include "dispatch.h"
#include "window.h"
