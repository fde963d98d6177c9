// Writing a generated file from the asset tools: on failure they say which file and why.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <span>
#include <string_view>

// Writes the bytes to the file, replacing it; on failure says which file and why, prefixed
// with the tool's name, and returns false.
inline bool WriteFile(std::string_view tool, const std::filesystem::path& path,
                      std::span<const std::uint8_t> bytes) {
  errno = 0;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) {
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
  }
  if (!out) {
    const char* reason = errno != 0 ? std::strerror(errno) : "the write failed";
    std::cerr << tool << ": cannot write " << path.string() << ": " << reason << '\n';
    return false;
  }
  return true;
}
