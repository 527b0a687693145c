#include "worldmods/deephold_extras/init.hpp"

namespace deephold_extras {

void load(engine::ScriptEnv& /*env*/, const engine::ModInfo& /*mod*/) {}

}  // namespace deephold_extras
