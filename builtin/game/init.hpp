// The system's game scripts, registered as "builtin/game/init" and run by the engine's game
// scripts before any mod loads:
//   - the game copy of the settings shorthands (distinct function values over the same
//     store, silent like the first copy);
//   - the privilege policy, installed as the authentication handler's policy hook;
//   - the teleport-home branch in front of the engine's "teleport" command.
// The last two need the game server; an environment without one gets only the shorthands.
#pragma once

#include "engine/env.hpp"

namespace builtin::game {

void run(engine::ScriptEnv& env);

}  // namespace builtin::game
