// The play console's actions: one row per action, each with its parameter text, the line
// that :help shows and a handler. Add an action by adding a row to the table in
// play_actions.cpp and a handler beside it; :help and the dispatch pick it up from the table.
#pragma once

#include <span>
#include <string_view>

#include "app/play.hpp"

namespace cli {

// Handles one action; `args` is the trimmed text after the action's name.
using PlayActionHandler = void (*)(PlaySession& session, std::string_view args);

struct PlayAction {
  std::string_view name;    // without the ":"
  std::string_view params;  // e.g. "SECONDS"; empty when it takes none
  std::string_view help;
  PlayActionHandler run;
};

// Every action, in the order :help lists them.
[[nodiscard]] std::span<const PlayAction> play_actions();
// The action of a name; nullptr when there is none.
[[nodiscard]] const PlayAction* find_play_action(std::string_view name);

}  // namespace cli
