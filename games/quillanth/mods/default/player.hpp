// The base mod's player module. The game needs nothing from it yet: players look and move
// as the engine makes them, so loading it registers nothing.
#pragma once

#include "engine/env.hpp"
#include "engine/mods.hpp"

namespace quillanth::default_ {

void load_player(engine::ScriptEnv& env, const engine::ModInfo& mod);

}  // namespace quillanth::default_
