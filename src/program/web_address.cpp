#include "web_address.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <stdexcept>

#include "web_page.h"

namespace {

constexpr const char* DemoFolder = "/demos/";
constexpr std::size_t LongestName = 64;

// The parameter's value, or nothing when the address does not have it.
std::optional<std::string> QueryValue(const char* name) {
  std::array<char, 256> value{};
  const std::int32_t length = quorvel_query_value(name, value.data(), value.size());
  if (length == -1) {
    return std::nullopt;
  }
  if (length < 0) {
    throw std::runtime_error(std::string("The address's \"") + name + "\" is too long.");
  }
  return std::string(value.data(), static_cast<std::size_t>(length));
}

bool IsPlainName(const std::string& name) {
  return !name.empty() && name.size() <= LongestName &&
         std::all_of(name.begin(), name.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '-' || c == '_';
         });
}

}  // namespace

std::optional<std::string> ShippedDemoFile(const std::string& name) {
  if (!IsPlainName(name)) {
    return std::nullopt;
  }
  std::string file = DemoFolder + name + ".txt";
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) {
    return std::nullopt;
  }
  return file;
}

std::string PickedDemoText() {
  const std::int32_t length = quorvel_picked_demo(nullptr, 0);
  if (length < 0) {
    throw std::runtime_error("No demo file was picked in this tab: pick one from the page.");
  }
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  quorvel_picked_demo(text.data(), static_cast<std::int32_t>(text.size()));
  text.resize(static_cast<std::size_t>(length));
  return text;
}

PageRequest ReadPageRequest() {
  PageRequest request;
  if (const auto timedemo = QueryValue("timedemo")) {
    if (!IsPlainName(*timedemo)) {
      throw std::runtime_error("\"" + *timedemo +
                               "\" is not a demo's name: the address takes "
                               "the name of a shipped demo, never a path or an address.");
    }
    if (!ShippedDemoFile(*timedemo)) {
      throw std::runtime_error("There is no shipped demo named \"" + *timedemo + "\".");
    }
    request.timedemo = *timedemo;
  }
  if (const auto demoFile = QueryValue("demofile")) {
    if (!request.timedemo.empty()) {
      throw std::runtime_error("The address asks for two demos: a shipped one and a file.");
    }
    request.demoFile = demoFile->empty() ? "demo file" : *demoFile;
  }
  request.record = QueryValue("record").has_value();
  request.trace = QueryValue("trace").has_value();
  return request;
}
