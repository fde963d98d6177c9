// Files opened through the C library, closed when their owner goes. One source file per
// system opens them.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Opens the file named in UTF-8 with a C library mode ("rb", "wb"): on Windows through its
// wide-character name, so that a name in any script opens. Empty when the system refuses,
// with errno saying why.
FileHandle OpenFile(const std::string& utf8Path, const char* mode);
