// A message that ends the program, shown to the person at the screen.
#pragma once

#include <string>

// Shows the message in SDL's message box, or where that cannot be shown, in a small window of
// our own drawn with the built-in font. Returns once the person has closed it. Each reason a
// window could not be shown goes to standard error on a line of its own. Needs SDL video
// started on a real display.
void ShowFatalMessage(const std::string& message);
