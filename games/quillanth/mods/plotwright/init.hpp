// The region-editing library: the table `plotwright` with the region operations and the
// marker records, and the hidden node `plotwright:hidden`.
#pragma once

#include "engine/env.hpp"
#include "engine/mods.hpp"

namespace quillanth::plotwright {

void load(engine::ScriptEnv& env, const engine::ModInfo& mod);

}  // namespace quillanth::plotwright
