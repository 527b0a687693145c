#include "mobs/init.hpp"

#include "mobs/api.hpp"
#include "mobs/spawner.hpp"

namespace quillanth::mobs {

void load(engine::ScriptEnv& env, const engine::ModInfo& /*mod*/) {
  // The framework first: the spawner, and every kind after it, go through the table.
  load_api(env);
  load_spawner(env);
}

}  // namespace quillanth::mobs
