// Ending the game at once, when the desktop goes from under it (the window system's connection
// lost, a logout) or the system asks the process to end: the run's files are finished as a
// normal end finishes them, but the window is not torn down, and no exit handler runs, since
// those would call a window system that is gone.
#pragma once

#include <string_view>

// The session ends where it stands (its end hook: a recording's end line, a demo's summary)
// and every file the run wrote is closed, checked.
void FinishRun();

// The window system is gone: finishes the run, names `what` happened on standard error and
// ends the process with status 1 (the player did not quit). Safe to call from the window
// system's own error callback; calls nothing of the window system.
[[noreturn]] void EndWithoutDisplay(std::string_view what);

// When the system has asked the process to end (end_request.h), finishes the run and ends the
// process as the request does. DoEvents asks at every pump.
void AnswerEndRequest();
