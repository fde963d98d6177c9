// Windows and the browser: no signals; the window system's own messages tell the program to
// end (on Windows, WM_ENDSESSION).
#include "end_request.h"

#include <cstdlib>

#include "exit_status.h"

void CatchEndRequests() {}

int PendingEndRequest() {
  return 0;
}

void EndByRequest(int /*request*/) {
  std::_Exit(ExitFailure);
}

void ReleaseEndRequests() {}
