// The fire mod's public table `fire`, kept in the game environment's globals under "fire".
//
// The functions module creates it while the mod loads. `sounds` holds the looped sound of
// every world cube (D nodes on each edge, aligned to multiples of D) that has flames; it
// lives in memory only and starts empty. Operations are std::function members, looked up at
// every call (the flame's hooks and the periodic actions go through the table), so a later
// mod may replace one.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "engine/core.hpp"
#include "engine/env.hpp"
#include "engine/sound.hpp"
#include "engine/vec.hpp"

namespace quillanth::fire {

// The name of the table in the environment's globals.
inline constexpr const char* table_name = "fire";
inline constexpr const char* flame_name = "fire:basic_flame";

// The looped sound a cube plays.
struct CubeSound {
  engine::SoundHandle handle{};
  std::string name{};  // "fire_large" or "fire_small"
};

// The low and high corners of one cube, both included.
struct CubeArea {
  engine::NodePos p0{};
  engine::NodePos p1{};
};

struct FireTable {
  int D = 6;
  // By engine::pos_key of the cube's low corner.
  std::map<std::int64_t, CubeSound> sounds{};

  std::function<CubeArea(const engine::NodePos& pos)> get_area_p0p1{};
  // Brings the cube's looped sound in line with the number of flames in it.
  std::function<void(const engine::NodePos& pos)> update_sounds_around{};
  std::function<void(const engine::NodePos& pos)> on_flame_add_at{};
  std::function<void(const engine::NodePos& pos)> on_flame_remove_at{};
  // An "air" cell among the 26 around pos, or nothing.
  std::function<std::optional<engine::NodePos>(const engine::NodePos& pos)>
      find_pos_for_flame_around{};
  // True when fire at pos must go out or must not start.
  std::function<bool(const engine::NodePos& pos)> flame_should_extinguish{};
};

// The table, or nullptr before the fire mod has started loading.
[[nodiscard]] inline FireTable* find_fire_table(const engine::ScriptEnv& env) {
  return env.globals().get<FireTable>(table_name);
}

// The table for a caller that depends on the fire mod: its absence is a broken contract.
[[nodiscard]] inline FireTable& fire_table(const engine::ScriptEnv& env) {
  FireTable* table = find_fire_table(env);
  ENGINE_ASSERT(table != nullptr);
  return *table;
}

}  // namespace quillanth::fire
