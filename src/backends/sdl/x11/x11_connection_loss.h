// An X11 connection lost (the window killed with xkill, the X server ended) ends the game at
// once through EndWithoutDisplay: the session written, a line on standard error, status 1.
// Xlib's own answer is exit(), whose handlers would call SDL and Xlib on the dead connection
// again; they spun or crashed there.
#pragma once

#include <X11/Xlib.h>

struct SDL_Window;

namespace x11_present {

// From now on a lost `display` ends the game as above. Where libX11 has per-connection exit
// handlers (1.7 and later) the end is that connection's; elsewhere it is the process's one
// I/O error handler's, which then serves every connection.
void EndOnLoss(Display* display);

// The same for SDL's own connection, when `window` is an X11 window.
void EndOnLoss(SDL_Window* window);

// An error on `display`, a connection that only draws into the game's window, ends the game
// as above: the window is gone (its owner's connection killed by xkill, say). Xlib's own answer
// is exit(), and a put that failed would leave the present waiting for ever for its completion.
// Errors on other connections go to the handler set before. Null: no connection's errors
// end the game (the connection closed).
void EndOnRefusal(Display* display);

}  // namespace x11_present
