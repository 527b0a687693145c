#include "mobs/init.hpp"

#include "mobs/animals.hpp"
#include "mobs/api.hpp"
#include "mobs/behaviour.hpp"
#include "mobs/fireball.hpp"
#include "mobs/monsters.hpp"
#include "mobs/npcs.hpp"
#include "mobs/spawner.hpp"

namespace quillanth::mobs {

void load(engine::ScriptEnv& env, const engine::ModInfo& /*mod*/) {
  // The framework first: the spawner, and every kind after it, go through the table. The
  // catalogue's order fixes the order of every list of mob_list.
  load_api(env);
  load_behaviour(env);
  load_spawner(env);
  load_npcs(env);
  load_monsters(env);
  load_fireball(env);
  load_animals(env);
  report_loaded(env);
}

}  // namespace quillanth::mobs
