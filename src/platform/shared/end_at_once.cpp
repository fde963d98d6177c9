#include "end_at_once.h"

#include <cstdio>
#include <cstdlib>

#include "dispatch.h"
#include "end_request.h"
#include "exit_status.h"
#include "output_file.h"

void FinishRun() {
  RunEndHook();
  CloseOutputFiles();
}

void EndWithoutDisplay(std::string_view what) {
  FinishRun();
  std::fprintf(stderr, "quorvel: %.*s\n", static_cast<int>(what.size()), what.data());
  std::fflush(stderr);
  std::_Exit(ExitFailure);
}

void AnswerEndRequest() {
  const int request = PendingEndRequest();
  if (request != 0) {
    FinishRun();
    EndByRequest(request);
  }
}
