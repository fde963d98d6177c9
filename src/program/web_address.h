// What the page's address asks for, read once at start:
//   ?timedemo=NAME  plays the shipped demo NAME (demos/NAME.txt among the page's files) as
//                   fast as the browser allows, and shows its summary;
//   ?record         records the session, offered as a download when the game ends;
//   ?trace          writes the trace of the passes, offered likewise;
//   ?demofile=NAME  plays the demo file the person picked on the page (kept in the tab's
//                   storage) as ?timedemo does; NAME, the file's own name, only labels the run.
// A demo is only ever looked up by name among those shipped, or taken from the person's own
// pick, never by path or address.
#pragma once

#include <optional>
#include <string>

struct PageRequest {
  std::string timedemo;  // a shipped demo's name, or empty
  std::string demoFile;  // the name of the demo file picked on the page, or empty
  bool record = false;
  bool trace = false;
};

// Throws std::runtime_error, with a message for the page, for a demo that is not shipped.
PageRequest ReadPageRequest();

// The text of the demo file picked on the page; throws std::runtime_error when there is none.
std::string PickedDemoText();

// The file of the shipped demo `name`, or nothing when `name` is not a plain name (letters,
// digits, '-' and '_') or no such demo is shipped.
std::optional<std::string> ShippedDemoFile(const std::string& name);
