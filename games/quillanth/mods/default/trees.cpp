#include "default/trees.hpp"

namespace quillanth::default_ {

void load_trees(engine::ScriptEnv& /*env*/, const engine::ModInfo& /*mod*/) {}

}  // namespace quillanth::default_
