// Putting players at the start point: the respawn and new-player handlers (both claim the
// event, so the engine's own placement is skipped), the global `set_player_home` (a connected
// player of that name is moved; any other name is ignored without a word), and the flag
// "subgame.enable.teleport.home". Only the position changes: hit points, inventory and chat
// are left alone.
#pragma once

#include <functional>
#include <string>

#include "engine/env.hpp"
#include "engine/vec.hpp"

namespace setplayerposition {

// The type under which `set_player_home` is kept in the environment's globals.
using SetPlayerHomeFn = std::function<void(const std::string& player_name)>;

// Registers the handlers and the global, then sets the flag. Needs the game server.
void install_placement(engine::ScriptEnv& env, const engine::Vec3& start_point);

}  // namespace setplayerposition
