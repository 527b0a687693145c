// The world mod `setplayerposition`: one compiled mod for every shipped world, each world's
// copy of the mod folder holding its own start point (start_point.conf). New players and
// respawning players are put at the start point; the global `set_player_home` puts a
// connected player there on demand; at load it sets "subgame.enable.teleport.home" to
// "true". A missing or unreadable start point is logged as an error and the mod then does
// nothing at all.
#pragma once

#include "engine/env.hpp"
#include "engine/mods.hpp"

namespace setplayerposition {

void load(engine::ScriptEnv& env, const engine::ModInfo& mod);

}  // namespace setplayerposition
