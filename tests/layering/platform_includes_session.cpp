// Compiled with the platform's include path, this must fail: a session sets the seam's hooks,
// and the seam knows nothing of it, so session.h is not on the path.
#include "session.h"
