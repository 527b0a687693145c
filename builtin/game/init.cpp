#include "builtin/game/init.hpp"

#include "builtin/common/setting_shorthands.hpp"
#include "builtin/game/privilege_policy.hpp"
#include "builtin/game/teleport_home.hpp"
#include "engine/server.hpp"

namespace builtin::game {

void run(engine::ScriptEnv& env) {
  // Mods load after this and call this copy; it must stay as silent as the first.
  install_setting_shorthands(env.engine(), env.settings());

  engine::Server* server = env.server();
  if (server == nullptr) return;
  server->auth().privilege_policy = make_privilege_policy(env.settings());
  install_teleport_home(env, *server);
}

}  // namespace builtin::game
