// The base mod's node catalogue: the world's materials in families (stone; earth, sand,
// snow and ice; trees; ores and blocks; plants; liquids; torch; built items; novelty
// blocks), registered in that order, each with its hooks, and the two aliases, each right
// after its target. Needs the sound builders and node hooks of the functions module.
#pragma once

#include "engine/env.hpp"
#include "engine/mods.hpp"

namespace quillanth::default_ {

void load_nodes(engine::ScriptEnv& env, const engine::ModInfo& mod);

}  // namespace quillanth::default_
