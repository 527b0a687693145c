// The game's four doors and its trapdoor, each registered through the table `doors` and
// followed by its recipe.
#pragma once

#include "engine/env.hpp"

namespace quillanth::doors {

void load_game_doors(engine::ScriptEnv& env);

}  // namespace quillanth::doors
