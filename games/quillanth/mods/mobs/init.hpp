// The creature mod `mobs`: the mob framework (registration, lifecycle, behaviour and combat,
// spawn rules, spawning, arrows), the spawner block, and the catalogue: 23 kinds of npcs,
// barbarians, monsters and animals, their 17 spawn rules, the fireball, four craft items and
// two cooking recipes.
#pragma once

#include "engine/env.hpp"
#include "engine/mods.hpp"

namespace quillanth::mobs {

void load(engine::ScriptEnv& env, const engine::ModInfo& mod);

}  // namespace quillanth::mobs
