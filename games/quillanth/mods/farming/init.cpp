/*
 * Loading registers one craft item on the environment's server. The server must exist, while a
 * refused registration is only logged and loading goes on.
 */
#include "farming/init.hpp"

#include "engine/registry.hpp"
#include "engine/server.hpp"

namespace quillanth::farming {

void load(engine::ScriptEnv& env, const engine::ModInfo& /*mod*/) {
  engine::Server* server = env.server();
  ENGINE_ASSERT(server != nullptr);
  engine::Status status = server->registry().register_craft_item(
      "farming:wheat", {.description = "Wheat", .inventory_image = "farming_wheat.png"});
  if (!status) env.log().error("farming: " + status.error);
}

}  // namespace quillanth::farming
