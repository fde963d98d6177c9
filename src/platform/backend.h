// Where the shared platform code and a backend (sdl/, win32/ or headless/) meet. Game code
// never includes this.
//
// A backend provides, from platform.h: Form::Show, End, GetTickCount and Application::Path;
// from here: PresentDrawingArea, PumpEvents, ReportFatalError, and RunProgram when it
// carries the game's executable. Everything else a window does is shared code, declared
// below, which every backend calls the same way:
//   - each key through DeliverKey, and ReleaseHeldKeys when the window loses the keyboard;
//   - each client size through DeliverShownSize (once, from Show) or DeliverClientSize;
//   - every other event straight through Dispatch.
// A backend delivers events only from inside Show and DoEvents, never from a callback of its
// window system, so the handlers run between frames.
#pragma once

#include <cstdint>
#include <string>

// One window or input event, as every backend translates its own events into it.
struct Event {
  enum class Kind : std::uint8_t { KeyDown, KeyUp, MouseMove, Resize, Close };
  Kind kind = Kind::Close;   // what happened
  std::int16_t keyCode = 0;  // KeyDown, KeyUp: virtual-key code (65 'A', 37 Left arrow, ...)
  std::int16_t shift = 0;    // KeyDown, KeyUp, MouseMove: 1 Shift, 2 Ctrl, 4 Alt, or'ed
  std::int16_t button = 0;   // MouseMove: 1 left, 2 right, 4 middle, or'ed
  float x = 0;               // MouseMove: pointer position in drawing-area pixels
  float y = 0;
};

// Runs the handler of one event. The backend has already brought its own state up to date
// (a Resize's client size, say). A Close whose handler returns still ends the process.
// While a session is recorded the event is written down first; while a demo plays, the
// person's keys and pointer are left out (Escape and the close request still end it).
void Dispatch(const Event& event);

// Runs a KeyDown or KeyUp, remembering which keys are down. A held key's repeats come as
// further KeyDowns.
void DeliverKey(Event::Kind kind, std::int16_t keyCode, std::int16_t shift);

// The window lost the keyboard: a KeyUp, without modifiers, for every key still down.
void ReleaseHeldKeys();

// Takes the client area's size as the window is shown and runs Resize, whatever the size.
void DeliverShownSize(std::int32_t width, std::int32_t height);

// Takes the client area's size after the window system reported a change and runs Resize
// only when it differs from the size taken before.
void DeliverClientSize(std::int32_t width, std::int32_t height);

// Sets the client area's size without an event (a window not yet shown, or a driven one).
void SetClientSize(std::int32_t width, std::int32_t height);

// Back to a window never shown: client area 0 x 0, no key held.
void ResetWindowEvents();

// Provided by each backend, called by the shared picMain.Refresh and DoEvents, which count
// the main loop's passes (one Refresh a pass) for recording and demo playback: puts the
// drawing area's persistent image on screen,
void PresentDrawingArea();
// and dispatches every pending window and input event, as DoEvents promises.
void PumpEvents();

// Back to a process that has shown nothing: no pass counted, no session recorded or played.
void ResetSession();

// The drawing area's persistent image: a surface whose store the backend presents.
// Made on first use, the same handle for the life of the process.
std::int32_t DrawingAreaSurface();

// When not empty, LoadPicture reads every picture from this folder, keeping the file name
// of the path asked for: a way for tools to run the game with other artwork.
void SetPictureFolderOverride(const std::string& folder);

// Provided by each backend: reports a failure that ends the program (standard error and,
// where there is a display, a message box) and ends the process with a non-zero status.
[[noreturn]] void ReportFatalError(const std::string& message);

// Provided by a backend that carries the game: starts the window system, raises Form_Load,
// and when Form_Load returns closes everything down. Returns the process exit status.
int RunProgram();
