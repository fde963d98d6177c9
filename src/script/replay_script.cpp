#include "replay_script.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

#include "paths.h"

namespace {

using Kind = ReplayCommand::Kind;

// Commands are ASCII text, tabs and the carriage return of a line that ended in CR LF;
// comments may hold anything.
bool IsScriptText(const std::string& line) {
  const auto commandEnd =
      line.begin() + static_cast<std::ptrdiff_t>(std::min(line.find('#'), line.size()));
  return std::all_of(line.begin(), commandEnd, [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 0x20 && byte < 0x7F) || c == '\t' || c == '\r';
  });
}

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line.substr(0, line.find('#')));
  std::vector<std::string> words;
  for (std::string word; in >> word;) {
    words.push_back(word);
  }
  return words;
}

template <class Integer>
Integer ParseInteger(const std::string& word, std::int64_t low, std::int64_t high, int line,
                     const char* what) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc{} || end != word.data() + word.size() || value < low || value > high) {
    throw ScriptError(line, std::string(what) + " must be a whole number from " +
                                std::to_string(low) + " to " + std::to_string(high) + ", not \"" +
                                word + "\"");
  }
  return static_cast<Integer>(value);
}

float ParseCoordinate(const std::string& word, int line) {
  std::istringstream in(word);
  double value = 0;
  in >> value;
  if (in.fail() || !in.eof() || !std::isfinite(value) || std::fabs(value) > 1e6) {
    throw ScriptError(line, "a mouse coordinate must be a number of pixels, not \"" + word + "\"");
  }
  return static_cast<float>(value);
}

void ExpectArguments(const std::vector<std::string>& words, std::size_t count, int line,
                     const char* usage) {
  if (words.size() != count + 1) {
    throw ScriptError(line, std::string("expected \"") + usage + "\"");
  }
}

constexpr std::int64_t MaxSide = 32767;
constexpr std::int64_t MaxFrames = std::int64_t{1} << 40;

ReplayCommand ParseKey(const std::vector<std::string>& words, int line) {
  ExpectArguments(words, 2, line, "key down CODE or key up CODE");
  ReplayCommand command{.line = line};
  if (words[1] == "down") {
    command.kind = Kind::KeyDown;
  } else if (words[1] == "up") {
    command.kind = Kind::KeyUp;
  } else {
    throw ScriptError(line, "expected \"key down CODE\" or \"key up CODE\"");
  }
  command.keyCode = ParseInteger<std::int16_t>(words[2], 0, 255, line, "a key code");
  return command;
}

ReplayCommand ParseCommand(const std::vector<std::string>& words, int line) {
  const std::string& name = words[0];
  if (name == "size") {
    ExpectArguments(words, 2, line, "size WIDTH HEIGHT");
    return {.kind = Kind::Size,
            .line = line,
            .width = ParseInteger<std::int32_t>(words[1], 0, MaxSide, line, "a width"),
            .height = ParseInteger<std::int32_t>(words[2], 0, MaxSide, line, "a height")};
  }
  if (name == "start" || name == "close") {
    ExpectArguments(words, 0, line, name.c_str());
    return {.kind = name == "start" ? Kind::Start : Kind::Close, .line = line};
  }
  if (name == "key") {
    return ParseKey(words, line);
  }
  if (name == "mouse") {
    ExpectArguments(words, 2, line, "mouse X Y");
    return {.kind = Kind::Mouse,
            .line = line,
            .x = ParseCoordinate(words[1], line),
            .y = ParseCoordinate(words[2], line)};
  }
  if (name == "frames") {
    ExpectArguments(words, 1, line, "frames COUNT");
    return {.kind = Kind::Frames,
            .line = line,
            .count = ParseInteger<std::int64_t>(words[1], 0, MaxFrames, line, "a frame count")};
  }
  if (name == "clock") {
    ExpectArguments(words, 1, line, "clock MILLISECONDS");
    return {.kind = Kind::Clock,
            .line = line,
            .count = ParseInteger<std::int64_t>(
                words[1], 0, std::numeric_limits<std::uint32_t>::max(), line, "a clock step")};
  }
  if (name == "shot") {
    ExpectArguments(words, 1, line, "shot FILE");
    return {.kind = Kind::Shot, .line = line, .file = words[1]};
  }
  throw ScriptError(line, "unknown command \"" + name + "\"");
}

}  // namespace

std::vector<ReplayCommand> ParseScript(std::istream& in) {
  std::vector<ReplayCommand> commands;
  int line = 0;
  for (std::string text; std::getline(in, text);) {
    ++line;
    if (!IsScriptText(text)) {
      throw ScriptError(line, "not a line of text (a control character or a byte above 127)");
    }
    const std::vector<std::string> words = Words(text);
    if (!words.empty()) {
      commands.push_back(ParseCommand(words, line));
    }
  }
  return commands;
}

std::vector<ReplayCommand> ParseScriptFile(const std::string& path) {
  std::ifstream in(PathOf(path), std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read the script \"" + path + "\": " + std::strerror(errno));
  }
  return ParseScript(in);
}
