// The mod's chat commands: one table of rows (name, parameter shown, description,
// privileges, handler), registered by one loop; the schematic commands exist only when the
// server offers schematics while the mod loads. Every handler replies through player_notify
// and returns no result to the engine. Names carry their own leading "/", so a player types
// "//set".
#pragma once

#include <filesystem>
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
  bool needs_schematics = false;  // registered only when the server offers schematics
};

// Every command of the mod, in the order of the help tables; the descriptions of the file
// commands quote paths in world_dir's "schems" folder.
[[nodiscard]] std::vector<CommandRow> command_rows(const std::filesystem::path& world_dir);
void register_commands(engine::ScriptEnv& env);

}  // namespace quillanth::plotwright_commands
