// The folder of the running executable, as each operating system tells it. One source file
// per system; the build picks the one for its target.
#pragma once

#include <string>

// In UTF-8, without a trailing separator; the working folder when the system will not say.
std::string ExecutableFolder();
