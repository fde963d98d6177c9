// The program's command-line arguments in UTF-8, as each operating system hands them over.
// One source file per system; the build picks the one for its target.
#pragma once

#include <string>
#include <vector>

// The arguments main received, the program's name first, each in UTF-8.
std::vector<std::string> ProgramArguments(int argc, const char* const* argv);
