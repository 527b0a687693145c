// The subgame browser `tab_games` (id "games", caption "Subgames"): lists the engine's game
// list (installed, downloading and downloadable games) under the stored filter, shows the
// highlighted game's picture and description, downloads a game, opens the single-player
// world page for an installed game and plays the game named "Sudoku" at once.
//
// The page keeps, between a drawing and the next event, the rows of its last drawing (the
// handler acts on them) and the picture of its last drawing; both live in the page record's
// handlers, so a page opened from the record shares them. The highlighted row and the filter
// live in the settings store. Only an installed game (state "1") can be opened or played.
#pragma once

#include "engine/env.hpp"
#include "engine/menu_toolkit.hpp"

namespace builtin::mainmenu {

// The page record; its builder and handler refer to `env`, which must outlive them.
[[nodiscard]] engine::Tab make_tab_games(engine::ScriptEnv& env);

// Defines the global `tab_games` (games_tab_name) in the environment's globals.
void load_tab_games(engine::ScriptEnv& env);

}  // namespace builtin::mainmenu
