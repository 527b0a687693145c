#include "default/legacy.hpp"

namespace quillanth::default_ {

void load_legacy(engine::ScriptEnv& /*env*/, const engine::ModInfo& /*mod*/) {}

}  // namespace quillanth::default_
