#include "default/functions.hpp"

#include <optional>
#include <string>
#include <utility>

#include "default/default_table.hpp"
#include "default/engine_actions.hpp"
#include "default/functions_upkeep.hpp"
#include "engine/map.hpp"
#include "engine/server.hpp"

namespace quillanth::default_ {

namespace {

using engine::NodeSounds;
using engine::SoundSpec;

// The entries one builder fills; an unset entry is left to the plain builder (or absent).
struct MaterialSounds {
  std::optional<SoundSpec> footstep{};
  std::optional<SoundSpec> dug{};
  std::optional<SoundSpec> dig{};
  std::optional<SoundSpec> place{};
};

const MaterialSounds plain_sounds{
    .footstep = SoundSpec{"", 1.0},
    .dug = SoundSpec{"default_dug_node", 0.25},
    .place = SoundSpec{"default_place_node_hard", 1.0},
};
// The material builders: the table's entry each one goes into, and the entries it fills.
struct MaterialRow {
  SoundBuilder DefaultTable::*builder;
  MaterialSounds sounds;
};

const MaterialRow material_rows[] = {
    {&DefaultTable::node_sound_stone_defaults,
     {.footstep = SoundSpec{"default_hard_footstep", 0.5},
      .dug = SoundSpec{"default_hard_footstep", 1.0}}},
    {&DefaultTable::node_sound_dirt_defaults,
     {.footstep = SoundSpec{"default_dirt_footstep", 1.0},
      .dug = SoundSpec{"default_dirt_footstep", 1.5},
      .place = SoundSpec{"default_place_node", 1.0}}},
    {&DefaultTable::node_sound_sand_defaults,
     {.footstep = SoundSpec{"default_sand_footstep", 0.2},
      .dug = SoundSpec{"default_sand_footstep", 0.4},
      .place = SoundSpec{"default_place_node", 1.0}}},
    {&DefaultTable::node_sound_wood_defaults,
     {.footstep = SoundSpec{"default_wood_footstep", 0.5},
      .dug = SoundSpec{"default_wood_footstep", 1.0}}},
    {&DefaultTable::node_sound_leaves_defaults,
     {.footstep = SoundSpec{"default_grass_footstep", 0.35},
      .dug = SoundSpec{"default_grass_footstep", 0.7},
      .dig = SoundSpec{"default_dig_crumbly", 0.4},
      .place = SoundSpec{"default_place_node", 1.0}}},
    {&DefaultTable::node_sound_glass_defaults,
     {.footstep = SoundSpec{"default_glass_footstep", 0.5},
      .dug = SoundSpec{"default_break_glass", 1.0}}},
};

void fill_missing(std::optional<SoundSpec>& entry, const std::optional<SoundSpec>& value) {
  if (!entry && value) entry = value;
}

NodeSounds fill_missing(NodeSounds sounds, const MaterialSounds& material) {
  fill_missing(sounds.footstep, material.footstep);
  fill_missing(sounds.dug, material.dug);
  fill_missing(sounds.dig, material.dig);
  fill_missing(sounds.place, material.place);
  return sounds;
}

// A material builder fills its own entries, then hands the record to the table's plain
// builder, looked up at the call so a replaced plain builder is the one used.
SoundBuilder material_builder(const DefaultTable& table, const MaterialSounds& material) {
  return [&table, &material](NodeSounds sounds) {
    return table.node_sound_defaults(fill_missing(std::move(sounds), material));
  };
}

void load_sound_builders(DefaultTable& table) {
  table.node_sound_defaults = [](NodeSounds sounds) {
    return fill_missing(std::move(sounds), plain_sounds);
  };
  for (const MaterialRow& row : material_rows) {
    table.*row.builder = material_builder(table, row.sounds);
  }
}

// Leaves placed through the engine's placing carry the player mark, which leaf decay spares.
// swap_node keeps the name and whatever else the node holds.
bool after_place_leaves(engine::Server& server, const engine::NodePos& pos) {
  engine::Node node = server.map().get_node(pos);
  node.param2 = 1;
  server.map().swap_node(pos, node);
  return false;
}

// Each node dug this way runs its own after-dug hook, so the whole column above comes down.
void dig_up(engine::Server& server, const engine::NodePos& pos, const engine::Node& node,
            engine::Player* digger) {
  if (digger == nullptr) return;
  const engine::NodePos above = pos + engine::NodePos{0, 1, 0};
  const engine::Node up = server.map().get_node(above);
  if (up.name != node.name) return;
  engine_full_dig(server, above, up, digger);
}

void load_node_hooks(engine::ScriptEnv& env, DefaultTable& table) {
  engine::Server& server = *env.server();
  table.after_place_leaves = [&server](const engine::NodePos& pos, engine::Player* /*placer*/,
                                       const engine::ItemStack& /*stack*/,
                                       const engine::PointedThing& /*pointed*/) {
    return after_place_leaves(server, pos);
  };
  table.dig_up = [&server](const engine::NodePos& pos, const engine::Node& node,
                           const engine::NodeMeta& /*old_meta*/,
                           engine::Player* digger) { dig_up(server, pos, node, digger); };
}

}  // namespace

void load_functions(engine::ScriptEnv& env, const engine::ModInfo& /*mod*/) {
  DefaultTable& table = default_table(env);
  ENGINE_ASSERT(env.server() != nullptr);
  load_sound_builders(table);
  // The world upkeep rules join the node hooks here.
  load_node_hooks(env, table);
  load_upkeep(env, table);
}

}  // namespace quillanth::default_
