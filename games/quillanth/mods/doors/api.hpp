// The doors mod's api module: creates the table `doors` with register_door and
// register_trapdoor.
#pragma once

#include "engine/env.hpp"

namespace quillanth::doors {

void load_api(engine::ScriptEnv& env);

}  // namespace quillanth::doors
