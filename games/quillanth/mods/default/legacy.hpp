// Legacy names of the base mod. Nothing to register yet.
#pragma once

#include "engine/env.hpp"
#include "engine/mods.hpp"

namespace quillanth::default_ {

void load_legacy(engine::ScriptEnv& env, const engine::ModInfo& mod);

}  // namespace quillanth::default_
