// The fire mod: the flame `fire:basic_flame`, the periodic actions through which fire starts,
// spreads, burns and dies, the extinguish test, and one looped sound per world cube on fire.
#pragma once

#include "engine/env.hpp"
#include "engine/mods.hpp"

namespace quillanth::fire {

void load(engine::ScriptEnv& env, const engine::ModInfo& mod);

}  // namespace quillanth::fire
