// The one SDL window, frmMain with picMain filling it: opened by Form::Show, drawn by
// PresentDrawingArea.
#pragma once

#include <cstdint>

struct SDL_Window;

// Reads the window's client size after SDL reported a size change, takes the new window
// surface and delivers the size (a Resize when it changed).
void TakeClientSize();

// Closes the window, if it is open.
void CloseMainWindow();

// The window, or null before Form::Show and after CloseMainWindow.
SDL_Window* MainWindow();

// Ends the game at once (EndWithoutDisplay) if the window's connection to the display failed.
void EndIfDisplayLost();

// A pointer position in SDL's units as device pixels: where our Wayland present runs and SDL
// counts the compositor's logical units (SDL 2), times the device scale, fractional or not.
std::int32_t InDevicePixels(std::int32_t units);

// Called at each pump: takes the device pixels per unit again and a change of the device
// scale (a new display scale, and the client size again).
void FollowOutputScale();

// Whether SDL runs on its Wayland driver.
bool OnWayland();

// Raises the window and gives it the keys from the start, window manager or not. Not on
// Wayland, where focus is the compositor's to give: SDL asks for it there with an
// xdg_activation token, and should the window go before the token comes back (a missing
// picture ends the game at once), its activation of a surface without a window crashes sway 1.7.
void TakeFocus(SDL_Window* window);
