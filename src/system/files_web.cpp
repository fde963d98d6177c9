// WebAssembly: the runtime's file system takes UTF-8 names as they are.
#include "files.h"

FileHandle OpenFile(const std::string& utf8Path, const char* mode) {
  return FileHandle(std::fopen(utf8Path.c_str(), mode));
}
