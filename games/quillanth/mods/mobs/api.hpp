// The creature mod's api module, the framework: creates the table `mobs` with mob
// registration, spawn rules, spawning, the random pick of a kind and arrow registration, and
// the global `get_distance`.
#pragma once

#include "engine/env.hpp"

namespace quillanth::mobs {

void load_api(engine::ScriptEnv& env);

// The end of loading: "mobs loaded" at "action" when the setting "log_mods" holds any value,
// "false" included.
void report_loaded(engine::ScriptEnv& env);

}  // namespace quillanth::mobs
