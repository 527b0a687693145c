// The menu console: the main menu driven by input lines, each form shown as an outline.
#pragma once

#include <filesystem>
#include <optional>

namespace cli {

struct MenuOptions {
  std::filesystem::path root;                   // the shipped games/ and worlds/
  std::filesystem::path data;                   // the user's data folder
  std::optional<std::filesystem::path> script;  // input lines; standard input when none
  bool interactive = false;  // a person at a terminal (line editing, prompt, history)
};

// Runs the menu until it is left or the input ends; returns the exit code.
[[nodiscard]] int run_menu(const MenuOptions& options);

}  // namespace cli
