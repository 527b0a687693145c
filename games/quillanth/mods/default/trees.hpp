// The base mod's tree module. Saplings do not grow: they stay as placed, so loading it
// registers nothing. Trees in new terrain come from the map generator (mapgen.hpp).
#pragma once

#include "engine/env.hpp"
#include "engine/mods.hpp"

namespace quillanth::default_ {

void load_trees(engine::ScriptEnv& env, const engine::ModInfo& mod);

}  // namespace quillanth::default_
