#include "builtin/game/teleport_home.hpp"

#include "engine/server.hpp"

namespace builtin::game {

namespace {

// Calls a hook by its current definition. The copy keeps the call safe when the hook
// redefines or removes itself.
bool call_hook(engine::ScriptEnv& env, const std::string& hook, const std::string& name) {
  const PlayerNameHook* fn = env.globals().get<PlayerNameHook>(hook);
  if (fn == nullptr || !*fn) return false;
  PlayerNameHook held = *fn;
  held(name);
  return true;
}

}  // namespace

engine::CommandReply teleport_home(engine::ScriptEnv& env, const std::string& name,
                                   const std::string& param,
                                   const engine::CommandFunc& engine_forms) {
  if (param != "home") return engine_forms(name, param);
  if (!call_hook(env, "set_player_home", name)) {
    env.print({engine::Value("set_player_home no exist")});
    call_hook(env, "go_player_last_pos", name);
  }
  return std::nullopt;
}

void install_teleport_home(engine::ScriptEnv& env, engine::Server& server) {
  engine::ChatCommand* teleport = server.commands().find_mutable("teleport");
  ENGINE_ASSERT(teleport != nullptr);
  engine::CommandFunc engine_forms = [&server](const std::string& name, const std::string& param) {
    return engine::builtin_teleport(server, name, param);
  };
  // The help of the command names the branch's form first.
  teleport->params = "home | " + teleport->params;
  teleport->description = "Teleport home (the world's start point), to a position or a player";
  teleport->func = [&env, engine_forms = std::move(engine_forms)](const std::string& name,
                                                                  const std::string& param) {
    return teleport_home(env, name, param, engine_forms);
  };
}

}  // namespace builtin::game
