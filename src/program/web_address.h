// What the page's address asks for, read once at start:
//   ?timedemo=NAME  plays the shipped demo NAME (demos/NAME.txt among the page's files) as
//                   fast as the browser allows, and shows its summary;
//   ?record         records the session, offered as a download when the game ends;
//   ?trace          writes the trace of the passes, offered likewise.
// A demo is only ever looked up by name among those shipped, never by path or address.
#pragma once

#include <optional>
#include <string>

struct PageRequest {
  std::string timedemo;  // a shipped demo's name, or empty
  bool record = false;
  bool trace = false;
};

// Throws std::runtime_error, with a message for the page, for a demo that is not shipped.
PageRequest ReadPageRequest();

// The file of the shipped demo `name`, or nothing when `name` is not a plain name (letters,
// digits, '-' and '_') or no such demo is shipped.
std::optional<std::string> ShippedDemoFile(const std::string& name);
