#include "fire/init.hpp"

#include "fire/flame.hpp"
#include "fire/functions.hpp"
#include "fire/spreading.hpp"

namespace quillanth::fire {

void load(engine::ScriptEnv& env, const engine::ModInfo& /*mod*/) {
  // The table first: the flame's hooks and the actions call through it.
  load_functions(env);
  load_flame(env);
  load_spreading(env);
}

}  // namespace quillanth::fire
