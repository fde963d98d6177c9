// Windows: the C runtime opens standard output in text mode, which writes every "\n" as
// "\r\n". Binary mode leaves the bytes alone.
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "standard_output.h"

void WriteStandardOutputAsBytes() {
  std::fflush(stdout);
  _setmode(_fileno(stdout), _O_BINARY);
}
