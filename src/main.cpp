// The game's entry point: the SDL backend starts and raises Form_Load.
#include "sdl/sdl_program.h"

int main() {
  return RunProgram();
}
