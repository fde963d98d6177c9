// WebAssembly: under node, the folder of the script node runs (quorvel-replay.js), so tools
// find their pictures beside them as they do natively; in a browser, the root of the page's
// packaged files, which stands for the program's folder, so "images" is found at "/images".
#include <emscripten.h>

#include <array>

#include "process_folder.h"

namespace {

// Writes the folder into `out` (at most `size` bytes with the final NUL) and returns its
// length in bytes, or -1 in a browser or when it does not fit. The body is JavaScript, which
// clang-format would take for C++ and break.
// clang-format off
EM_JS(int, ScriptFolder, (char* out, int size), {
  if (typeof process === "undefined" || !process.argv || process.argv.length < 2) {
    return -1;
  }
  const folder = require("path").dirname(require("fs").realpathSync(process.argv[1]));
  const length = lengthBytesUTF8(folder);
  if (length + 1 > size) {
    return -1;
  }
  stringToUTF8(folder, out, size);
  return length;
});
// clang-format on

}  // namespace

std::string ExecutableFolder() {
  std::array<char, 4096> folder{};
  const int length = ScriptFolder(folder.data(), static_cast<int>(folder.size()));
  return length < 0 ? std::string() : std::string(folder.data(), static_cast<std::size_t>(length));
}
