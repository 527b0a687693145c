// The base mod's public table `default`, kept in the game environment's globals under
// "default".
//
// init.cpp creates it as the first step of the mod's loading and sets the values and the
// hotbar builder; each module then adds its operations. Other mods read it while they load
// (sound builders, form prefixes) and later (form prefixes in forms built at run time), so
// every mod that does depends on "default". Operations are std::function members, looked
// up at every call, so a later mod may replace one. Nothing in the table changes after the
// mod has loaded, except leaf decay's state.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "engine/env.hpp"
#include "engine/registry.hpp"

namespace quillanth::default_ {

// The name of the table in the environment's globals.
inline constexpr const char* table_name = "default";

// A node sound builder. It takes a record by value ({} when the caller has none) and
// returns that record with only its missing entries filled: entries the caller set come
// back unchanged. Entries are values, so no two records ever share one, and a builder has
// no other effect.
using SoundBuilder = std::function<engine::NodeSounds(engine::NodeSounds sounds)>;

struct DefaultTable {
  // Light sources of the catalogue shine at LIGHT_MAX - 1.
  int LIGHT_MAX = 0;

  // Form prefixes, sent verbatim right after a container form's size element, in this order.
  std::string gui_bg{};
  std::string gui_bg_img{};
  std::string gui_slots{};
  // Eight hotbar slot backgrounds at columns x .. x + 7 of row y.
  std::function<std::string(double x, double y)> get_hotbar_bg{};
  // The plain survival inventory form, built once at load.
  std::string gui_survival_form{};

  // The plain builder fills footstep, dug and place; every material builder fills its own
  // entries and then hands the record to the plain builder.
  SoundBuilder node_sound_defaults{};
  SoundBuilder node_sound_stone_defaults{};
  SoundBuilder node_sound_dirt_defaults{};
  SoundBuilder node_sound_sand_defaults{};
  SoundBuilder node_sound_wood_defaults{};
  SoundBuilder node_sound_leaves_defaults{};  // the only one that also fills dig
  SoundBuilder node_sound_glass_defaults{};

  // After-placed hook of the leaves: sets the placed node's player mark (param2 1).
  engine::AfterPlacedHook after_place_leaves{};
  // After-dug hook of cactus and papyrus: with a digger, digs the node above when it has
  // the dug node's name, with the engine's full dig, so a whole column comes down.
  engine::AfterDugHook dig_up{};

  // World upkeep (functions_upkeep.hpp). Each turns the lava node at pos to obsidian or
  // stone and plays the cooling sound there.
  std::function<void(const engine::NodePos& pos)> cool_lava_source{};
  std::function<void(const engine::NodePos& pos)> cool_lava_flowing{};
  // Leaf decay's state, in memory only, changed while the game runs: the trunk found for a
  // leaf, by pos_key of the leaf's position; whether that cache is read and written; and the
  // trunk searches still allowed in the current server step.
  std::unordered_map<std::int64_t, engine::NodePos> leafdecay_trunk_cache{};
  bool leafdecay_enable_cache = true;
  long long leafdecay_trunk_find_allow_accumulator = 0;
};

// The table, or nullptr before the base mod has started loading.
[[nodiscard]] inline DefaultTable* find_default_table(const engine::ScriptEnv& env) {
  return env.globals().get<DefaultTable>(table_name);
}

// The table for a caller that depends on the base mod: its absence is a broken contract.
[[nodiscard]] inline DefaultTable& default_table(const engine::ScriptEnv& env) {
  DefaultTable* table = find_default_table(env);
  ENGINE_ASSERT(table != nullptr);
  return *table;
}

}  // namespace quillanth::default_
