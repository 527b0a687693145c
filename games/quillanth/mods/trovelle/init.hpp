// The inventory mod "trovelle": the entry point that creates the table `trovelle` and runs
// the mod's modules in their fixed order. It puts the inventory screen, with its craft page
// and craft guide, in the place of every player's plain inventory form.
#pragma once

#include "engine/env.hpp"
#include "engine/mods.hpp"

namespace quillanth::trovelle {

void load(engine::ScriptEnv& env, const engine::ModInfo& mod);

}  // namespace quillanth::trovelle
