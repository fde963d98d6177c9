// Linux: the kernel keeps a link to the executable in /proc.
#include <filesystem>
#include <system_error>

#include "process_folder.h"

std::string ExecutableFolder() {
  std::error_code error;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  const auto folder = error ? std::filesystem::current_path() : exe.parent_path();
  return folder.string();
}
