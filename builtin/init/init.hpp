// The start-up script of every environment, registered as "builtin/init". It runs, in order:
//   1. the five settings shorthands on the engine table (before anything else, so every later
//      script of the environment has them);
//   2. the engine's output, random seed and second table name;
//   3. the common helpers, with `file_exists` defined at their end in every environment but
//      the client-side one;
//   4. the scripts of the environment's type: "game", "mainmenu", "async" or "client".
// Any other type stops start-up with a ScriptError naming it; no script of that type runs.
#pragma once

#include "engine/env.hpp"

namespace builtin::init {

void run(engine::ScriptEnv& env);

}  // namespace builtin::init
