// Where the shared platform code and a backend (sdl/ or headless/) meet. Game code never
// includes this.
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

// Provided by each backend. picMain.Refresh and DoEvents are shared code that keeps count of
// the main loop's passes (one Refresh a pass) for recording and demo playback, then calls:
// puts the drawing area's persistent image on screen,
void PresentDrawingArea();
// and dispatches every pending window and input event through Dispatch.
void PumpEvents();

// The client area's size, as the backend takes it from its window system. frmMain reports
// it, unless a demo being played gives its own.
void SetClientSize(std::int32_t width, std::int32_t height);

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
