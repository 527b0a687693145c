/*
 * Registers the white wool item while the mod loads. A refused registration is logged as an error
 * and loading carries on; a missing server fails the assertion.
 */
#include "wool/init.hpp"

#include "engine/registry.hpp"
#include "engine/server.hpp"

namespace quillanth::wool {

void load(engine::ScriptEnv& env, const engine::ModInfo& /*mod*/) {
  engine::Server* server = env.server();
  ENGINE_ASSERT(server != nullptr);
  engine::Status status = server->registry().register_craft_item(
      "wool:white", {.description = "White Wool", .inventory_image = "wool_white.png"});
  if (!status) env.log().error("wool: " + status.error);
}

}  // namespace quillanth::wool
