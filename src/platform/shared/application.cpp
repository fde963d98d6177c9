// App.Path: the executable's folder as the system tells it, the same answer on every backend.
#include "folder_overrides.h"
#include "platform.h"
#include "process_folder.h"

namespace {

std::string programFolderOverride;

}  // namespace

void SetProgramFolderOverride(const std::string& folder) {
  programFolderOverride = folder;
}

std::string Application::Path() const {
  return programFolderOverride.empty() ? ExecutableFolder() : programFolderOverride;
}
