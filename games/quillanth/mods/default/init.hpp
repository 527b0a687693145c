// The base mod "default": the entry point that creates the table `default` and runs the
// mod's modules in their fixed order.
#pragma once

#include "engine/env.hpp"
#include "engine/mods.hpp"

namespace quillanth::default_ {

void load(engine::ScriptEnv& env, const engine::ModInfo& mod);

}  // namespace quillanth::default_
