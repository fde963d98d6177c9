// The first game controller SDL knows, read once a pump into the pad's events (pad_events.h).
#pragma once

#include <SDL.h>

// Starts SDL's game controllers. Without them the game runs on, without a pad.
void StartPads();

// A controller plugged in (SDL_CONTROLLERDEVICEADDED) or taken away (..REMOVED).
void OnPadAdded(Sint32 deviceIndex);
void OnPadRemoved(SDL_JoystickID instance);

// Delivers the playing controller's state, once every event of the pump is delivered.
void DeliverPad();

// Closes the controller, before SDL goes.
void StopPads();
