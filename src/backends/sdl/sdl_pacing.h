// Pacing by the display (--vsync) on SDL's window, what backend.h asks: through X11's Present
// extension where our X11 present runs, the surface's frame callbacks where our Wayland
// present runs, else by the refresh rate of the window's display mode.
#pragma once

// Lets go of what the pacing holds of the window; called as the window closes.
void CloseDisplayPacing();
