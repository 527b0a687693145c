#include "doors/init.hpp"

#include "doors/api.hpp"
#include "doors/game_doors.hpp"

namespace quillanth::doors {

void load(engine::ScriptEnv& env, const engine::ModInfo& /*mod*/) {
  // The table first: the game's doors are registered through it.
  load_api(env);
  load_game_doors(env);
}

}  // namespace quillanth::doors
