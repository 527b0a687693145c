// The spawner block `mobs:spawner`: its form (the global `getformspec`), the settings only a
// holder of "immortal" may change, spawning 4 above on a punch by such a holder, and spawning
// 6 above every 20 seconds (chance 1 in 3) within its object limits. The sixth periodic spawn
// the free-space test refuses over the block's life removes the block.
//
// Metadata: "entity" (a kind name, any entity kind or a mob type) and "infotext" the same
// text, "active_objects" and "active_objects_wider" (whole numbers 0..65535, 0 no limit),
// "formspec" and "spawning_fails".
#pragma once

#include "engine/env.hpp"

namespace quillanth::mobs {

inline constexpr const char* spawner_name = "mobs:spawner";

void load_spawner(engine::ScriptEnv& env);

}  // namespace quillanth::mobs
