// The creature mod `mobs`: the mob framework (registration, lifecycle, spawn rules, spawning,
// arrows) and the spawner block. The game ships no mob kind of its own yet.
#pragma once

#include "engine/env.hpp"
#include "engine/mods.hpp"

namespace quillanth::mobs {

void load(engine::ScriptEnv& env, const engine::ModInfo& mod);

}  // namespace quillanth::mobs
