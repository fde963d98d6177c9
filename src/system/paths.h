// Paths held as UTF-8 text, on every system: the program's own strings are UTF-8, and a
// folder named in any script survives the trip to the system and back.
#pragma once

#include <filesystem>
#include <string>

std::filesystem::path PathOf(const std::string& utf8);

std::string Utf8Of(const std::filesystem::path& path);
