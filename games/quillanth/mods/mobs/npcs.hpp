// The catalogue's non-player characters: the explorer, who tells a treasure story when
// right-clicked where a quest component is loaded, three men who attack monsters and defend
// anyone near them, and three women. None spawns naturally; spawner blocks bring them.
#pragma once

#include "engine/env.hpp"

namespace quillanth::mobs {

void load_npcs(engine::ScriptEnv& env);

}  // namespace quillanth::mobs
