// The doors mod: doors two nodes high and trapdoors, the table `doors` that registers them,
// and the game's four doors and trapdoor with their recipes.
#pragma once

#include "engine/env.hpp"
#include "engine/mods.hpp"

namespace quillanth::doors {

void load(engine::ScriptEnv& env, const engine::ModInfo& mod);

}  // namespace quillanth::doors
