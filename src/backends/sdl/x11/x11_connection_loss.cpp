#include "x11_connection_loss.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <array>
#include <string>

#include "end_at_once.h"

namespace x11_present {

namespace {

Display* drawing = nullptr;       // the connection whose errors end the game, if any
bool handlingErrors = false;      // EndOnError is Xlib's error handler
XErrorHandler earlier = nullptr;  // the handler before it

// DisplayString reads what Xlib keeps of the connection: no request goes to the server.
[[noreturn]] void EndGame(Display* display) {
  EndWithoutDisplay(std::string("the connection to the X server \"") + DisplayString(display) +
                    "\" was lost (the window was killed, or the server ended); the game ends");
}

#ifdef QUORVEL_X11_IO_ERROR_EXIT_HANDLER

// Xlib calls the process's handler first, then the connection's exit handler. Its own handler
// prints a message of its own, so this one stays quiet and leaves the end to the exit handler.
int Quiet(Display* /*display*/) {
  return 0;
}

void EndGameOf(Display* display, void* /*data*/) {
  EndGame(display);
}

void SetHandlers(Display* display) {
  XSetIOErrorHandler(Quiet);
  XSetIOErrorExitHandler(display, EndGameOf, nullptr);
}

#else

int EndGameOf(Display* display) {
  EndGame(display);
}

void SetHandlers(Display* /*display*/) {
  XSetIOErrorHandler(EndGameOf);
}

#endif

int EndOnError(Display* display, XErrorEvent* error) {
  if (display != drawing) {
    return earlier != nullptr ? earlier(display, error) : 0;
  }
  std::array<char, 128> reason{};
  XGetErrorText(display, error->error_code, reason.data(), static_cast<int>(reason.size()));
  EndWithoutDisplay(std::string("the game's window on the X server \"") + DisplayString(display) +
                    "\" is gone (" + reason.data() +
                    "): its connection was killed, by xkill for one; the game ends");
}

}  // namespace

void EndOnLoss(Display* display) {
  SetHandlers(display);
}

void EndOnLoss(SDL_Window* window) {
  SDL_SysWMinfo info{};
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
    EndOnLoss(info.info.x11.display);
  }
}

void EndOnRefusal(Display* display) {
  if (!handlingErrors) {
    earlier = XSetErrorHandler(EndOnError);
    handlingErrors = true;
  }
  drawing = display;
}

}  // namespace x11_present
