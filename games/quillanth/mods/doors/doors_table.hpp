// The doors mod's public table `doors`, kept in the game environment's globals under "doors",
// and the two definition records its registration functions take.
//
// The api module creates the table with both functions while the mod loads; the game's doors
// module then calls them. Both are std::function members, looked up at every call, so a
// later mod may replace one. A registration that the registry refuses (a duplicate or bad
// name, a definition without its required textures) comes back as a failed Status naming
// the door; nothing of that door is registered after the refusal.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core.hpp"
#include "engine/env.hpp"
#include "engine/registry.hpp"

namespace quillanth::doors {

// The name of the table in the environment's globals.
inline constexpr const char* table_name = "doors";

// The two textures of one door half.
struct DoorTiles {
  std::string front{};
  std::string side{};
};

// What register_door is given. It fills the missing defaults into this very record, and
// sets "not_in_creative_inventory" 1 in `groups`, which all four door nodes share.
struct DoorDef {
  std::string description{};
  std::string inventory_image{};
  engine::Groups groups{};
  DoorTiles tiles_bottom{};  // required
  DoorTiles tiles_top{};     // required
  // Empty: one panel 1.5/16 thick along the node's -z face.
  std::vector<engine::Box> node_box_bottom{};
  std::vector<engine::Box> node_box_top{};
  std::vector<engine::Box> selection_box_bottom{};
  std::vector<engine::Box> selection_box_top{};
  // Nothing: "doors_door_open" and "doors_door_close".
  std::optional<std::string> sound_open_door{};
  std::optional<std::string> sound_close_door{};
  // Only the placer may open, close and dig the door.
  bool only_placer_can_open = false;
  engine::NodeSounds sounds{};
  bool sunlight = false;
};

// What register_trapdoor is given: node properties both states take over unchanged
// (description, images, groups, sounds), and the mod's own four fields. It sets the toggle,
// the drawing and the facing in `node` before copying it into the two states.
struct TrapdoorDef {
  engine::NodeDef node{};
  std::string tile_front{};
  std::string tile_side{};
  // Nothing: silent.
  std::optional<std::string> sound_open{};
  std::optional<std::string> sound_close{};
};

struct DoorsTable {
  // Registers the door item `name` and its four nodes name_b_1, name_t_1, name_b_2, name_t_2.
  std::function<engine::Status(const std::string& name, DoorDef& def)> register_door{};
  // Registers the closed trapdoor `name` and its open state name_open.
  std::function<engine::Status(const std::string& name, TrapdoorDef& def)> register_trapdoor{};
};

// The table, or nullptr before the doors mod has started loading.
[[nodiscard]] inline DoorsTable* find_doors_table(const engine::ScriptEnv& env) {
  return env.globals().get<DoorsTable>(table_name);
}

// The table for a caller that depends on the doors mod: its absence is a broken contract.
[[nodiscard]] inline DoorsTable& doors_table(const engine::ScriptEnv& env) {
  DoorsTable* table = find_doors_table(env);
  ENGINE_ASSERT(table != nullptr);
  return *table;
}

}  // namespace quillanth::doors
