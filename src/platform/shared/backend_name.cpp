#include "backend_name.h"

#include <utility>

namespace {

std::string& Name() {
  static std::string name = "headless";
  return name;
}

}  // namespace

void NameBackend(std::string name) {
  Name() = std::move(name);
}

std::string_view BackendName() {
  return Name();
}
