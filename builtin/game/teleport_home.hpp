// The teleport-home branch: the first step of the engine's "teleport" command. The parameter
// exactly "home" calls the global `set_player_home` with the caller's name when it is defined;
// otherwise it prints "set_player_home no exist" and calls the global `go_player_last_pos`
// when that is defined. Either way the caller gets no reply. Every other parameter, "Home"
// and "home " included, goes to the engine's own forms. Both hooks are looked up at each use.
#pragma once

#include <functional>
#include <string>

#include "engine/chat.hpp"
#include "engine/env.hpp"

namespace builtin::game {

// The type of the two player-name hooks in an environment's globals.
using PlayerNameHook = std::function<void(const std::string& player_name)>;

// The branch on its own, given the engine's forms to fall through to.
[[nodiscard]] engine::CommandReply teleport_home(engine::ScriptEnv& env, const std::string& name,
                                                 const std::string& param,
                                                 const engine::CommandFunc& engine_forms);

// Puts the branch in front of the server's "teleport" command, whose help then names "home".
void install_teleport_home(engine::ScriptEnv& env, engine::Server& server);

}  // namespace builtin::game
