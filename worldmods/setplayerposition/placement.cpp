#include "worldmods/setplayerposition/placement.hpp"

#include "engine/player.hpp"
#include "engine/server.hpp"

namespace setplayerposition {

namespace {

void reset_player_pos(engine::Player& player, const engine::Vec3& start_point) {
  player.set_pos(start_point);
}

}  // namespace

void install_placement(engine::ScriptEnv& env, const engine::Vec3& start_point) {
  engine::Server* server = env.server();
  ENGINE_ASSERT(server != nullptr);
  ENGINE_ASSERT(env.engine().setting_set != nullptr);

  server->on_respawn([start_point](engine::Player& player) {
    reset_player_pos(player, start_point);
    return true;
  });
  server->on_new_player(
      [start_point](engine::Player& player) { reset_player_pos(player, start_point); });

  // The server is looked up at each call: the global may be called while the environment
  // winds down, after its server is gone.
  env.globals().define_value<SetPlayerHomeFn>(
      "set_player_home", [&env, start_point](const std::string& player_name) {
        engine::Server* current = env.server();
        if (current == nullptr) return;
        if (engine::Player* player = current->player_by_name(player_name)) {
          reset_player_pos(*player, start_point);
        }
      });

  env.engine().setting_set("subgame.enable.teleport.home", "true");
}

}  // namespace setplayerposition
