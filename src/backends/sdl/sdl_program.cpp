// Starting and ending the process on SDL, its clock, its folder and its fatal reports.
#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "backend.h"
#include "backend_name.h"
#include "end_request.h"
#include "output_file.h"
#include "platform.h"
#include "sdl_fatal_message.h"
#include "sdl_pad.h"
#include "sdl_window.h"

namespace {

// Shuts SDL down when it goes: every subsystem started meanwhile goes with it.
struct SdlSession {
  SdlSession() = default;
  SdlSession(const SdlSession&) = delete;
  SdlSession& operator=(const SdlSession&) = delete;
  ~SdlSession() { SDL_Quit(); }
};

std::optional<SdlSession> sdlSession;

// The window first, then SDL; safe to call at any point, and more than once.
void TearDown() {
  StopPads();
  CloseMainWindow();
  sdlSession.reset();
}

// SDL's own stand-in drivers, which show nothing.
bool IsStandInDriver() {
  const char* name = SDL_GetCurrentVideoDriver();
  const std::string_view driver = name != nullptr ? name : "";
  return driver == "dummy" || driver == "offscreen";
}

// A screen to show a message box on.
bool HasDisplay() {
  return SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_GetNumVideoDisplays() >= 1 && !IsStandInDriver();
}

// SDL 2 takes X11 whenever DISPLAY is set, which on a Wayland desktop is Xwayland: one more
// copy of every frame, and no exact blocks at the compositor's scale. Native Wayland comes
// first wherever a compositor is there to take it; SDL_VIDEODRIVER, if set, still decides.
void PreferWayland() {
  if (SDL_getenv("WAYLAND_DISPLAY") != nullptr) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland,x11");
  }
}

// The game's window is borderless, so nothing needs client-side decorations. Where the
// compositor draws none of its own (mutter), SDL would load libdecor for them: SDL 2.26 then
// keeps the window at the size it was made with rather than the one the compositor configures
// (under GNOME's top bar its bottom hangs off the screen), and libdecor writes two lines on
// standard error where it has no plugins. Set over the environment too, so that no path
// through libdecor remains.
void LeaveLibdecorOut() {
  SDL_SetHintWithPriority(SDL_HINT_VIDEO_WAYLAND_ALLOW_LIBDECOR, "0", SDL_HINT_OVERRIDE);
}

}  // namespace

int RunProgram() {
  SDL_SetMainReady();
  // SIGTERM, SIGHUP and SIGINT end the game at the next pump with the session written
  // (AnswerEndRequest), rather than as a quit request queued in SDL.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  CatchEndRequests();
  PreferWayland();
  LeaveLibdecorOut();
  sdlSession.emplace();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    ReportFatalError(std::string("Cannot start SDL video: ") + SDL_GetError());
  }
  // Without a display SDL falls back to a driver that shows nothing, and the game would run
  // where nobody can see or quit it; only a driver asked for by name may do that.
  if (IsStandInDriver() && SDL_getenv("SDL_VIDEODRIVER") == nullptr) {
    ReportFatalError("No display to open the window on (is DISPLAY or WAYLAND_DISPLAY set?)");
  }
  NameBackend(std::string("SDL ") + SDL_GetCurrentVideoDriver());
  StartPads();
  Form_Load();
  TearDown();
  return CloseOutputFiles();
}

// The files the run wrote are closed before the status is chosen: a write that failed while
// the game played ends it with a status that is not 0.
void End() {
  TearDown();
  std::exit(CloseOutputFiles());
}

void ReportFatalError(const std::string& message) {
  std::cerr << message << std::endl;
  const bool showBox = HasDisplay();
  CloseMainWindow();
  if (showBox) {
    ShowFatalMessage(message);
  } else {
    std::cerr << "No message box: there is no display to show one on." << std::endl;
  }
  TearDown();
  std::exit(EXIT_FAILURE);
}

std::int32_t GetTickCount() {
  return static_cast<std::int32_t>(SDL_GetTicks());
}
