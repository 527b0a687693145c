// The base furnace nodes `default:furnace` and `default:furnace_active`: plain facing stone
// nodes that the base recipes make. They cook nothing; the crafting mod turns both names into
// aliases of its own furnace nodes when it takes recipes over. Needs the sound builders of
// the `default` table, so it loads after the functions module.
#pragma once

#include "engine/env.hpp"
#include "engine/mods.hpp"

namespace quillanth::default_ {

void load_furnace(engine::ScriptEnv& env, const engine::ModInfo& mod);

}  // namespace quillanth::default_
