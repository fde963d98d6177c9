// Linux: the arguments are bytes as the shell passed them, UTF-8 in any UTF-8 locale.
#include "program_arguments.h"

std::vector<std::string> ProgramArguments(int argc, const char* const* argv) {
  return {argv, argv + argc};
}
