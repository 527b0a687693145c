#include "default/aliases.hpp"

namespace quillanth::default_ {

void load_aliases(engine::ScriptEnv& /*env*/, const engine::ModInfo& /*mod*/) {}

}  // namespace quillanth::default_
