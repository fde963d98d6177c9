// Exit statuses shared by the program and its tools.
#pragma once

// Something asked for could not be done: a file could not be written, a picture read.
inline constexpr int ExitFailure = 1;

// A mistake on the command line or in a script named on it: nothing was run.
inline constexpr int ExitUsage = 2;
