// The base mod's 17 craft items: the materials that the base recipes name and that ores and
// clay drop. `default:stick` is in group stick (recipes ask for "group:stick") and
// `default:book` in group book (the bookshelf takes that group); the others have no group.
// Registered in the order of the table in craftitems.cpp.
#pragma once

#include "engine/env.hpp"
#include "engine/mods.hpp"

namespace quillanth::default_ {

void load_craftitems(engine::ScriptEnv& env, const engine::ModInfo& mod);

}  // namespace quillanth::default_
