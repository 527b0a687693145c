// The menu console: the process's main menu with the desktop native layer, each form it
// receives printed as an outline (one line per element) when it differs from the one printed
// last, driven by input lines that act as the native client does: press a button, pick a
// table row, type into a field, press Enter, go back, or submit fields of one's own choice.
// What the native layer is asked to do shows as "[native] ..." lines; a line that changes
// nothing says so. Starting a world from the menu runs that world's game console on the same
// input and output; leaving it starts the menu anew. The menu ends on ":quit", at the end of
// the input, or when the menu closes itself.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "engine/env.hpp"

namespace cli {

struct MenuConsoleOptions {
  bool echo_input = true;      // echo each line as "> line" (for scripted runs)
  bool interactive = false;    // a person at a terminal: line editing, prompt, history
  std::filesystem::path data;  // where the consoles keep their histories
  std::string player_name = "singleplayer";  // for the worlds started from the menu
};

// One console action: its name, its parameters and what it does.
struct MenuActionHelp {
  std::string_view name;
  std::string_view params;
  std::string_view help;
};
[[nodiscard]] std::vector<MenuActionHelp> menu_action_help();
// The actions as :help lists them: "  USAGE  HELP", the help texts in one column.
[[nodiscard]] std::vector<std::string> menu_action_lines();

// Whether the app has the menu's start script (or the "main_menu_script" it names).
[[nodiscard]] bool menu_scripts_present(const engine::App& app);

// Runs the console on an App built with the menu's scripts; returns the exit code (1 when
// the menu scripts are missing or the menu cannot start, with a message on `err`).
[[nodiscard]] int run_menu_console(engine::App& app, std::istream& in, std::ostream& out,
                                   std::ostream& err, const MenuConsoleOptions& options);

}  // namespace cli
