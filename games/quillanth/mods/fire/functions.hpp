// The fire mod's functions module: creates the table `fire` with the cube sounds, the flame
// placement search and the extinguish test.
#pragma once

#include "engine/env.hpp"

namespace quillanth::fire {

void load_functions(engine::ScriptEnv& env);

}  // namespace quillanth::fire
