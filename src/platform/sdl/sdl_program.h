// The program's start on the SDL backend, so that main.cpp needs no SDL header.
#pragma once

// Starts SDL video, raises Form_Load, and when Form_Load returns closes everything down.
// Returns the process exit status.
int RunProgram();
