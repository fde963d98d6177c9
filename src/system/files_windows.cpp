// Windows: the C library's narrow names go through the ANSI code page, which cannot name
// every file; the wide-character names can.
#include <cstring>

#include "files.h"
#include "paths.h"

FileHandle OpenFile(const std::string& utf8Path, const char* mode) {
  const std::wstring wideMode(mode, mode + std::strlen(mode));
  return FileHandle(_wfopen(PathOf(utf8Path).c_str(), wideMode.c_str()));
}
