#include "default/crafting.hpp"

namespace quillanth::default_ {

void load_crafting(engine::ScriptEnv& /*env*/, const engine::ModInfo& /*mod*/) {}

}  // namespace quillanth::default_
