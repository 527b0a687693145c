// The three periodic node actions of fire: ignition beside igniters, far ignition from
// igniters rated 2 or more, and burning, through which flames eat their fuel and go out.
#pragma once

#include "engine/env.hpp"

namespace quillanth::fire {

void load_spreading(engine::ScriptEnv& env);

}  // namespace quillanth::fire
