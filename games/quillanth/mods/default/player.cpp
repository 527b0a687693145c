#include "default/player.hpp"

namespace quillanth::default_ {

void load_player(engine::ScriptEnv& /*env*/, const engine::ModInfo& /*mod*/) {}

}  // namespace quillanth::default_
