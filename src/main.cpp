// The game's entry point: the backend the build chose starts and raises Form_Load.
#include <iostream>
#include <string_view>

#include "backend.h"
#include "version.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::cout << "quorvel " << QuorvelVersion << '\n';
    return 0;
  }
  return RunProgram();
}
