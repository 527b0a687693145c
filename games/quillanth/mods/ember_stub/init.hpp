// The stub mod ember_stub: prints "ignore" when it loads and registers nothing.
#pragma once

#include "engine/env.hpp"
#include "engine/mods.hpp"

namespace quillanth::ember_stub {

void load(engine::ScriptEnv& env, const engine::ModInfo& mod);

}  // namespace quillanth::ember_stub
