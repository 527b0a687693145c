// The mod's chat commands: one table of rows (name, parameter shown, description,
// privileges, handler), registered by one loop. Every handler replies through player_notify
// and returns no result to the engine. Names carry their own leading "/", so a player types
// "//set".
#pragma once

#include <string>
#include <vector>

#include "engine/env.hpp"

namespace quillanth::plotwright_commands {

using Handler = void (*)(engine::ScriptEnv& env, const std::string& name, const std::string& param);

struct CommandRow {
  std::string name;
  std::string params;
  std::string description;
  std::vector<std::string> privs;
  Handler handler;
};

// Every command of the mod, in the order of the help tables.
[[nodiscard]] std::vector<CommandRow> command_rows();
void register_commands(engine::ScriptEnv& env);

}  // namespace quillanth::plotwright_commands
