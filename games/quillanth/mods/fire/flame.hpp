// The flame node `fire:basic_flame`: an igniter that burns players inside it and tells the
// cube sounds, on the next server step, whenever a flame appears or goes.
#pragma once

#include "engine/env.hpp"

namespace quillanth::fire {

void load_flame(engine::ScriptEnv& env);

}  // namespace quillanth::fire
