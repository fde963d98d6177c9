// WebAssembly: the runtime hands the arguments over in UTF-8.
#include "program_arguments.h"

std::vector<std::string> ProgramArguments(int argc, const char* const* argv) {
  return {argv, argv + argc};
}
