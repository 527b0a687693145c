// Private to the api module: the two registration functions as the table binds them, and the
// settings reading they share.
#pragma once

#include <string>

#include "doors/doors_table.hpp"
#include "engine/core.hpp"
#include "engine/env.hpp"

namespace quillanth::doors {

engine::Status register_door(engine::ScriptEnv& env, const std::string& name, DoorDef& def);
engine::Status register_trapdoor(engine::ScriptEnv& env, const std::string& name, TrapdoorDef& def);

// A setting through the boolean settings reading; unset reads as off.
[[nodiscard]] bool setting_on(const engine::ScriptEnv& env, const std::string& key);

// Where door and trapdoor sounds play from, and how loud.
inline constexpr double toggle_gain = 0.3;
inline constexpr double toggle_hear_distance = 10;

}  // namespace quillanth::doors
