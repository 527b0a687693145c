// Private to the framework: the table's operations as the api module binds them, and what the
// framework's modules share (the settings reading, the distance from the origin, the two
// globals of the behaviour module, the movement direction, the report of a refused
// registration).
#pragma once

#include <optional>
#include <string>

#include "engine/core.hpp"
#include "engine/env.hpp"
#include "engine/object.hpp"
#include "engine/registry.hpp"
#include "engine/server.hpp"
#include "engine/vec.hpp"
#include "mobs/mobs_table.hpp"

namespace quillanth::mobs {

// Registration (api.cpp).
engine::Status register_mob(engine::ScriptEnv& env, const std::string& name, MobDef def);
engine::Status register_arrow(engine::ScriptEnv& env, const std::string& name, ArrowDef def);

// Spawning (spawning.cpp).
engine::Status register_spawn(engine::ScriptEnv& env, const std::string& name, SpawnRule rule);
SpawnResult spawn_mob(engine::ScriptEnv& env, const engine::Vec3& pos, const std::string& name);
RandomKind get_random(engine::ScriptEnv& env, const std::string& type);

// The horizontal distance of two positions, rounded down; 0 when either is missing.
[[nodiscard]] double horizontal_distance(const std::optional<engine::Vec3>& pos1,
                                         const std::optional<engine::Vec3>& pos2);
// get_distance, looked up by name, from the origin to pos.
[[nodiscard]] double distance_from_origin(const engine::ScriptEnv& env,
                                          const std::optional<engine::Vec3>& pos);

// blood_particles and process_weapon, looked up by name (behaviour.cpp defines them).
void blood_particles(const engine::ScriptEnv& env, const std::optional<engine::Vec3>& pos,
                     double offset, int amount, const std::string& texture);
void process_weapon(const engine::ScriptEnv& env, const engine::ObjectHandle& hitter,
                    double seconds, const engine::ToolCaps* tool_caps);

// The yaw a mob moves along: a "side" kind turns it a further quarter turn.
[[nodiscard]] double movement_yaw(const MobDef& def, double yaw);

// The server of a game environment, which the mod needs.
[[nodiscard]] inline engine::Server& server_of(const engine::ScriptEnv& env) {
  engine::Server* server = env.server();
  ENGINE_ASSERT(server != nullptr);
  return *server;
}

// Logs a refused registration as "mobs: cannot register <name>: <reason>" and returns it.
engine::Status refused(engine::ScriptEnv& env, const std::string& name, engine::Status status);

// A setting through the boolean settings reading; unset reads as off.
[[nodiscard]] bool setting_on(const engine::ScriptEnv& env, const std::string& key);

}  // namespace quillanth::mobs
