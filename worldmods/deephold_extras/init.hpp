// The world mod `deephold_extras` of the world Deephold: a content mod that registers
// nothing yet and that no other part of the game calls.
#pragma once

#include "engine/env.hpp"
#include "engine/mods.hpp"

namespace deephold_extras {

void load(engine::ScriptEnv& env, const engine::ModInfo& mod);

}  // namespace deephold_extras
