// Replay scripts, as quorvel-replay runs them and quorvel records and times them: one command
// a line, '#' starts a comment.
#pragma once

#include <cstdint>
#include <istream>
#include <stdexcept>
#include <string>
#include <vector>

struct ReplayCommand {
  enum class Kind { Size, Start, KeyDown, KeyUp, Mouse, Close, Frames, Clock, Shot };
  Kind kind = Kind::Start;
  int line = 0;              // line of the script it came from, from 1
  std::int32_t width = 0;    // Size
  std::int32_t height = 0;   // Size
  std::int16_t keyCode = 0;  // KeyDown, KeyUp
  float x = 0;               // Mouse
  float y = 0;               // Mouse
  std::int64_t count = 0;    // Frames: passes to run; Clock: milliseconds per reading
  std::string file{};        // Shot
};

// A script line that is not a command, with its line number.
class ScriptError : public std::runtime_error {
 public:
  ScriptError(int line, const std::string& message)
      : std::runtime_error("line " + std::to_string(line) + ": " + message) {}
};

// Reads a whole script; throws ScriptError at the first malformed line.
std::vector<ReplayCommand> ParseScript(std::istream& in);

// Reads the script in a file; throws std::runtime_error naming a file that cannot be read,
// and ScriptError as ParseScript.
std::vector<ReplayCommand> ParseScriptFile(const std::string& path);
