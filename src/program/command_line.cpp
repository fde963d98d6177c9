#include "command_line.h"

#include <CLI/CLI.hpp>

#include <sstream>

#include "exit_status.h"
#include "version.h"

namespace {

// More than any screen shows; a cap above it would only round to a zero interval.
constexpr int MostFramesPerSecond = 100000;

constexpr int LargestScale = 8;

// "auto" as 0, else a whole number from 1 to LargestScale; anything else is refused.
std::string ReadScale(const std::string& text, int& scale) {
  if (text == "auto") {
    scale = 0;
    return {};
  }
  int value = 0;
  if (CLI::detail::lexical_cast(text, value) && value >= 1 && value <= LargestScale) {
    scale = value;
    return {};
  }
  return "'" + text + "' is neither auto nor a whole number from 1 to " +
         std::to_string(LargestScale);
}

}  // namespace

CommandLineOutcome ParseCommandLine(int argc, const char* const* argv) {
  CommandLine options;
  CLI::App app{
      "Quorvel: roll the ball with E/S/D/F or the arrows, steer with the mouse, "
      "Escape quits.",
      "quorvel"};
  app.set_version_flag("--version", std::string(QuorvelVersion), "Print the version and exit");
  CLI::Option* record =
      app.add_option("--record", options.record, "Write the session to FILE as a replay script");
  record->type_name("FILE");
  app.add_option("--trace", options.trace, "Write every pass's player state to FILE")
      ->type_name("FILE");
  CLI::Option* timedemo = app.add_option("--timedemo", options.timedemo,
                                         "Play the replay script FILE as fast as it runs, then "
                                         "print the pass times");
  timedemo->type_name("FILE")->excludes(record);
  app.add_option("--csv", options.csv, "Write the time of every pass to OUT")
      ->type_name("OUT")
      ->needs(timedemo);
  app.add_option("--plot", options.plot, "Write a plot of the pass times to OUT, an SVG picture")
      ->type_name("OUT")
      ->needs(timedemo);
  app.add_option("--max-fps", options.maxFps,
                 "Show at most N frames a second, sleeping between them (60: the pace the "
                 "game was made for)")
      ->type_name("N")
      ->check(CLI::Range(1, MostFramesPerSecond).description(""));
  app.add_flag("--vsync", options.vsync,
               "Show one frame per refresh of the display, waiting for it (with --max-fps, the "
               "lower rate)");
  app.footer(
      "Exit status: 0 when the game ends; 1 when a picture cannot be read, or when a file asked\n"
      "for could not be written whole (said once, while the game plays on); 2 for a mistake on\n"
      "the command line or in a script, or a file named there that cannot be opened.");

  app.add_option_function<std::string>(
         "--scale",
         [&options](const std::string& text) {
           const std::string why = ReadScale(text, options.scale);
           if (!why.empty()) {
             throw CLI::ValidationError("--scale", why);
           }
         },
         "Show each game pixel as N x N screen pixels, 1 to 8; auto (the default) takes N "
         "from the display's density")
      ->type_name("N|auto");

  std::ostringstream out;
  std::ostringstream error;
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& failure) {
    const int status = app.exit(failure, out, error);
    return {.options = std::nullopt,
            .exitStatus = status == 0 ? 0 : ExitUsage,
            .out = out.str(),
            .error = error.str()};
  }
  // A timed demo measures how fast the passes run; paced it would measure the pace.
  if (!options.timedemo.empty()) {
    if (options.maxFps != 0) {
      options.maxFps = 0;
      error << "quorvel: --timedemo runs as fast as it can; --max-fps is ignored\n";
    }
    if (options.vsync) {
      options.vsync = false;
      error << "quorvel: --timedemo runs as fast as it can; --vsync is ignored\n";
    }
  }
  return {.options = options, .exitStatus = 0, .out = {}, .error = error.str()};
}
