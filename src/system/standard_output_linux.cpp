// Linux: a stream is a stream of bytes already; nothing to change.
#include "standard_output.h"

void WriteStandardOutputAsBytes() {}

void UseParentConsole() {}
