// The base mod's shared functions: the seven node sound builders, then the node hooks
// `after_place_leaves` and `dig_up`, all put into the table `default`. Runs first among
// the mod's modules, so everything the node catalogue takes from the table exists when it
// loads.
#pragma once

#include "engine/env.hpp"
#include "engine/mods.hpp"

namespace quillanth::default_ {

void load_functions(engine::ScriptEnv& env, const engine::ModInfo& mod);

}  // namespace quillanth::default_
