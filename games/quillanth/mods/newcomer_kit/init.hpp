// The starter kit mod: a player who enters the world for the first time, while the game
// switch "newcomer_kit" reads true, gets a wooden pickaxe, five torches, a steel axe, a
// wooden shovel and ten cobblestone in the list "main", in that order, and the log says so.
// What does not fit is not given. Rejoining or respawning players get nothing. The switch is
// read at each new player through the settings shorthand, so an unset switch is off.
#pragma once

#include "engine/env.hpp"
#include "engine/mods.hpp"

namespace quillanth::newcomer_kit {

void load(engine::ScriptEnv& env, const engine::ModInfo& mod);

}  // namespace quillanth::newcomer_kit
