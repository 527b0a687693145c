// The wool mod: registers only the item `wool:white` ("White Wool"), which the sheep drops.
#pragma once

#include "engine/env.hpp"
#include "engine/mods.hpp"

namespace quillanth::wool {

void load(engine::ScriptEnv& env, const engine::ModInfo& mod);

}  // namespace quillanth::wool
