// What a backend (src/backends/<name>/) provides. A backend is the only code that includes its
// window system's headers; everything a window does beyond that is shared code, which it calls
// through window.h and dispatch.h. Game code cannot include this header: the game's library
// sees only platform.h and form_events.h.
//
// From platform.h a backend defines Form::Show, End and GetTickCount; the rest of platform.h
// is shared code. From here it defines the functions below.
//
// A backend delivers events only from inside Show and DoEvents (PumpEvents), never from a
// callback of its window system, so the game's handlers run between frames.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "event.h"

// Puts the drawing area's persistent image (DrawingAreaSurface, window.h) on screen before
// returning. Called by the shared picMain.Refresh, once a pass of the main loop.
void PresentDrawingArea();

// Dispatches every pending window and input event, as DoEvents promises: keys through
// DeliverKey, sizes through DeliverClientSize, the rest through Dispatch.
void PumpEvents();

// Reports a failure that ends the program (standard error and, where there is a display, a
// message the person at the screen sees) and ends the process with a non-zero status.
[[noreturn]] void ReportFatalError(const std::string& message);

// Provided by a backend that carries the game's executable: starts the window system, raises
// Form_Load, and when Form_Load returns closes everything down. Returns the exit status, which
// CloseOutputFiles (output_file.h) gives once the files the run wrote are closed; End ends the
// process with the same.
int RunProgram();

// Pacing by the display (--vsync), asked before each present by the shared wait
// (frame_limit.h). How the backend follows the display this pass: by the display itself
// (AwaitDisplay then waits for it), or only by its refresh period, where it has one, which the
// shared code then paces by with a clock.
struct DisplayPace {
  bool followed = false;                           // AwaitDisplay waits for the display
  std::optional<std::chrono::nanoseconds> period;  // between refreshes, when known
};
DisplayPace BeginDisplayWait();

// The display's refresh period where the backend can read it, at once and without waiting for
// anything: a cap at the display's own rate is kept by following the display (frame_limit.h).
std::optional<std::chrono::nanoseconds> DisplayRefreshPeriod();

// Blocks until the display is ready for the next frame (true), or until an event waits for
// the next PumpEvents or `deadline` has passed (false). Only after BeginDisplayWait said
// `followed`.
bool AwaitDisplay(std::chrono::steady_clock::time_point deadline);

// When the display gave the signal AwaitDisplay last returned for, by the display's own
// stamp (a frame callback's time, a Present report's), where it gives one; the shared wait
// counts the next refresh from it rather than from the moment the signal was read.
std::optional<std::chrono::steady_clock::time_point> DisplaySignalTime();
