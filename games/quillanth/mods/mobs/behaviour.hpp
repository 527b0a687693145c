// The creature mod's behaviour module: what every mob does on its behaviour tick (the random
// sound, target and monster search, following, standing and walking; combat.cpp has the
// attack states and the punch handler) and the two globals it shows blood and wears weapons
// through, `blood_particles` and `process_weapon`.
#pragma once

#include "engine/env.hpp"

namespace quillanth::mobs {

// Defines `blood_particles` and `process_weapon`.
void load_behaviour(engine::ScriptEnv& env);

}  // namespace quillanth::mobs
