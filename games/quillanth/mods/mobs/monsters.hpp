// The catalogue's barbarians and monsters, and the monsters' spawn rules. Barbarians spawn
// only from spawner blocks; the dungeon master shoots the fireball (fireball.hpp).
#pragma once

#include "engine/env.hpp"

namespace quillanth::mobs {

void load_monsters(engine::ScriptEnv& env);

}  // namespace quillanth::mobs
