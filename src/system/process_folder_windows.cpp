// Windows: the module's own file name, read in UTF-16 and handed on in UTF-8, so a folder
// named in any script survives the trip.
#include <windows.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "paths.h"
#include "process_folder.h"

namespace {

// The executable's full path, or empty when Windows will not give it.
std::wstring ModuleFileName() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) {
      return {};
    }
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace

std::string ExecutableFolder() {
  const std::wstring exe = ModuleFileName();
  if (exe.empty()) {
    std::error_code error;
    return Utf8Of(std::filesystem::current_path(error));
  }
  return Utf8Of(std::filesystem::path(exe).parent_path());
}
