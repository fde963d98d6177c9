// The game's entry point: the backend the build chose starts and raises Form_Load.
#include "backend.h"

int main() {
  return RunProgram();
}
