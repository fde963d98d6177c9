// A pad for tests: with QUORVEL_TEST_PAD naming a FIFO, the game plugs in one of SDL's virtual
// game controllers and moves it as the lines written to the FIFO say, at the start of each
// pump, so that tests drive the real controller path without hardware. The lines:
//   plug | unplug | axis N VALUE | button N 0|1
// with SDL's controller axis and button numbers and axis values from -32768 to 32767.
#pragma once

// Opens the FIFO when QUORVEL_TEST_PAD names one; nothing otherwise.
void StartTestPad();

// Carries out the lines written since the last pump.
void PumpTestPad();

// Unplugs the virtual controller and closes the FIFO.
void StopTestPad();
