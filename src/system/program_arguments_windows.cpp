// Windows: main's arguments come through the ANSI code page, which loses every letter it
// lacks; the command line in UTF-16, split as the C runtime splits it, keeps them all.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <memory>

#include "paths.h"
#include "program_arguments.h"

std::vector<std::string> ProgramArguments(int argc, const char* const* argv) {
  int count = 0;
  const std::unique_ptr<LPWSTR, decltype(&LocalFree)> wide(
      CommandLineToArgvW(GetCommandLineW(), &count), &LocalFree);
  if (!wide) {
    return {argv, argv + argc};
  }
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    arguments.push_back(Utf8Of(std::filesystem::path(wide.get()[i])));
  }
  return arguments;
}
