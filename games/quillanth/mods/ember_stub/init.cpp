/*
 * Loading prints one line through the environment and touches nothing else.
 */
#include "ember_stub/init.hpp"

namespace quillanth::ember_stub {

void load(engine::ScriptEnv& env, const engine::ModInfo& /*mod*/) {
  env.print({"ignore"});
}

}  // namespace quillanth::ember_stub
