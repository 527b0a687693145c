#include "worldmods/setplayerposition/init.hpp"

#include "worldmods/setplayerposition/placement.hpp"
#include "worldmods/setplayerposition/start_point.hpp"

namespace setplayerposition {

void load(engine::ScriptEnv& env, const engine::ModInfo& mod) {
  // The start point comes from this world's copy of the mod folder; without it the mod
  // stays out of the way rather than putting players somewhere arbitrary.
  engine::Result<engine::Vec3> start_point = read_start_point(mod.path);
  if (!start_point) {
    env.log().error("setplayerposition: " + start_point.error() + "; players are not moved");
    return;
  }
  install_placement(env, *start_point);
}

}  // namespace setplayerposition
