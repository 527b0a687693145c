// The farming mod: registers only the crop item `farming:wheat` ("Wheat"), which the sheep follows.
#pragma once

#include "engine/env.hpp"
#include "engine/mods.hpp"

namespace quillanth::farming {

void load(engine::ScriptEnv& env, const engine::ModInfo& mod);

}  // namespace quillanth::farming
