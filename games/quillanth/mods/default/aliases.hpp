// Old names of the base mod's items. The catalogue's own two aliases are registered
// with their targets by the nodes module. Nothing to register yet.
#pragma once

#include "engine/env.hpp"
#include "engine/mods.hpp"

namespace quillanth::default_ {

void load_aliases(engine::ScriptEnv& env, const engine::ModInfo& mod);

}  // namespace quillanth::default_
