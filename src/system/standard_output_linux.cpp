// Linux: a stream is a stream of bytes already; only a closed pipe's signal is turned off.
#include <csignal>

#include "standard_output.h"

void WriteStandardOutputAsBytes() {}

void UseParentConsole() {}

void ReportClosedPipes() {
  std::signal(SIGPIPE, SIG_IGN);
}
