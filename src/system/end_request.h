// Requests from outside to end the process (on Linux SIGTERM, SIGHUP and SIGINT: a logout, a
// closed terminal, Ctrl+C), noted when they arrive and answered by the program's main loop,
// which ends the game with its files written. Nothing else is safe inside a signal handler.
#pragma once

// From now on notes those requests instead of letting them end the process on the spot.
void CatchEndRequests();

// The request noted and not yet answered, or 0 (on Linux the signal's number).
int PendingEndRequest();

// Ends the process as the request would have, had it not been caught: on Linux by the signal
// itself, whose status a shell shows as 128 + its number (143 for SIGTERM). Runs no exit
// handler.
[[noreturn]] void EndByRequest(int request);

// Lets the requests end the process on the spot again, for a wait the main loop does not
// answer (a message box on the way out).
void ReleaseEndRequests();
