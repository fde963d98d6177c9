// Text broken into lines for the built-in fixed-width font, where every character is one cell.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The text in lines of at most columns characters (at least one). A newline always starts a
// new line. A line is broken at its last space that fits, the space dropped; a run without
// one (a long path) after its last folder separator that fits, else at the limit.
std::vector<std::string> WrapText(std::string_view text, std::size_t columns);
