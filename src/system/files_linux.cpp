// Linux: file names are bytes, and the program's are UTF-8 already.
#include "files.h"

FileHandle OpenFile(const std::string& utf8Path, const char* mode) {
  return FileHandle(std::fopen(utf8Path.c_str(), mode));
}
