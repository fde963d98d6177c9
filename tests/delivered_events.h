// Every event that reaches the game, written down as a word each, for the tests of what a
// device's input becomes: Note is the session's admit hook they set.
#pragma once

#include <string>
#include <vector>

#include "event.h"

inline std::vector<std::string> delivered;

inline bool Note(const Event& event) {
  switch (event.kind) {
    case Event::Kind::KeyDown:
      delivered.push_back("down " + std::string(1, static_cast<char>(event.keyCode)));
      break;
    case Event::Kind::KeyUp:
      delivered.push_back("up " + std::string(1, static_cast<char>(event.keyCode)));
      break;
    case Event::Kind::MouseMove:
      delivered.push_back("move " + std::to_string(static_cast<int>(event.x)) + " " +
                          std::to_string(static_cast<int>(event.y)));
      break;
    default:
      delivered.emplace_back("other");
  }
  return true;
}
