// Filling and replacing the nodes of a region, and fixing its light.
#pragma once

#include "engine/env.hpp"

namespace quillanth::plotwright {

// Sets the table's fill, replace, replace_all_but and fix_light.
void load_fill(engine::ScriptEnv& env);

}  // namespace quillanth::plotwright
