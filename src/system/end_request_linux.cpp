#include "end_request.h"

#include <array>
#include <csignal>
#include <cstdlib>

namespace {

constexpr std::array EndSignals{SIGTERM, SIGHUP, SIGINT};

volatile std::sig_atomic_t pending = 0;

void Note(int signal) {
  pending = signal;
}

}  // namespace

// Without SA_RESTART, so that a wait in a system call returns to the loop.
void CatchEndRequests() {
  struct sigaction action {};
  action.sa_handler = Note;
  sigemptyset(&action.sa_mask);
  for (const int signal : EndSignals) {
    sigaction(signal, &action, nullptr);
  }
}

int PendingEndRequest() {
  return pending;
}

void EndByRequest(int request) {
  std::signal(request, SIG_DFL);
  std::raise(request);
  std::_Exit(128 + request);
}

void ReleaseEndRequests() {
  for (const int signal : EndSignals) {
    std::signal(signal, SIG_DFL);
  }
  if (pending != 0) {
    std::raise(pending);
  }
}
