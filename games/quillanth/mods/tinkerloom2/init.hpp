// The crafting mod "crafting": the entry point that creates the table `crafting` and runs
// the mod's modules in their fixed order.
#pragma once

#include "engine/env.hpp"
#include "engine/mods.hpp"

namespace quillanth::crafting {

void load(engine::ScriptEnv& env, const engine::ModInfo& mod);

}  // namespace quillanth::crafting
