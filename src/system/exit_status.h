// Exit statuses shared by the program and its tools.
#pragma once

// A mistake on the command line or in a script named on it: nothing was run.
inline constexpr int ExitUsage = 2;
