// WebAssembly: the runtime hands standard output over as bytes already; nothing to change.
#include "standard_output.h"

void WriteStandardOutputAsBytes() {}
