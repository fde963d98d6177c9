// Writing a generated file from the asset tools, checked like every file the program writes.
#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <iostream>
#include <span>
#include <string>

#include "output_file.h"

// Writes the bytes to the file, replacing it; on failure says which file and why, prefixed
// with the tool's name, and returns false.
inline bool WriteFile(const char* tool, const std::filesystem::path& path,
                      std::span<const std::uint8_t> bytes) {
  NameProgramInReports(tool);
  const std::u8string name = path.u8string();
  try {
    OutputFile out("the file", std::string(name.begin(), name.end()));
    return out.Write({reinterpret_cast<const char*>(bytes.data()), bytes.size()}) && out.Close();
  } catch (const std::exception& error) {
    std::cerr << tool << ": " << error.what() << '\n';
    return false;
  }
}
