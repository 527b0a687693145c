// Running code typed by a player: a Lua chunk in the game environment's one Lua state, once
// or for each node of a region with the global `pos` holding that node's position. The
// runner bounds every run by its instruction budget and memory limit; scripts reach the
// world only through its engine table.
#pragma once

#include "engine/env.hpp"

namespace quillanth::plotwright {

// Sets the table's run_code and run_code_per_node, both running in env.
void load_run_code(engine::ScriptEnv& env);

}  // namespace quillanth::plotwright
