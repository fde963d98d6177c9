// The trace of a run: one line per completed pass of the main loop with the player's state,
// as quorvel-replay prints it and as quorvel --trace writes it for the session being played.
#pragma once

#include <cstdint>
#include <string>

#include "output_file.h"
#include "subPlayers.h"

// "frame N X Y SpeedX SpeedY TargetX TargetY AimX AimY Heading Direction Moving TextureX
// TextureY FPS", floats to nine significant digits so that they read back exactly. False once
// `out` has failed.
bool PrintTraceLine(OutputFile& out, std::int64_t pass, const typPlayer& player, std::int16_t fps);

// From now on writes to the file at `path` (UTF-8) the line of every pass of the running game
// once the pass is complete, read at the next pass's frame: the pass in which the program ends
// has no line, as in quorvel-replay. The file stays open until the program's end closes it
// (CloseOutputFiles). Throws std::runtime_error naming the file and the reason when it cannot
// be written.
void TraceSessionToFile(const std::string& path);
