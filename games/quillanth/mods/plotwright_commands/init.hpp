// The region-editing commands: the per-player region selection with its punch modes, node
// inspection, the position markers and the chat commands that select, inspect and change a
// region through the region-editing library.
#pragma once

#include "engine/env.hpp"
#include "engine/mods.hpp"

namespace quillanth::plotwright_commands {

void load(engine::ScriptEnv& env, const engine::ModInfo& mod);

}  // namespace quillanth::plotwright_commands
