// WebAssembly: the runtime hands standard output over as bytes already; nothing to change.
#include "standard_output.h"

void WriteStandardOutputAsBytes() {}

// No pipes in a page or under node's own streams to end the module by a signal.
void ReportClosedPipes() {}
