// Private to the creature catalogue's modules (npcs, monsters, fireball, animals): the rows
// they register their kinds and spawn rules from, the loops that register them through the
// table `mobs`, and the look the humanoid kinds share. Rows register in table order, and the
// modules load in init's order, which fixes every list of `mob_list`.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/env.hpp"
#include "mobs/mobs_table.hpp"

namespace quillanth::mobs {

struct KindRow {
  std::string name;
  MobDef def;
};

struct SpawnRow {
  std::string name;  // the kind
  SpawnRule rule;
};

// Each through the table's register_mob or register_spawn, which report a refusal themselves.
void register_kinds(engine::ScriptEnv& env, std::vector<KindRow> rows);
void register_spawn_rules(engine::ScriptEnv& env, std::vector<SpawnRow> rows);

// The barbarians, the snow monster and every npc: a character mesh standing 1.8 tall around a
// position 1 above its feet, with the character's frames.
inline constexpr std::array<double, 6> humanoid_box{-0.35, -1.0, -0.35, 0.35, 0.8, 0.35};
inline constexpr const char* humanoid_mesh = "3d_armor_character.x";
[[nodiscard]] MobAnimation humanoid_animation();
// The texture over the character's armour layers.
inline constexpr const char* armour_layer = "3d_armor_trans.png";

// Most monsters: a box 1.9 tall from the position up.
inline constexpr std::array<double, 6> monster_box{-0.4, -0.01, -0.4, 0.4, 1.9, 0.4};

}  // namespace quillanth::mobs
