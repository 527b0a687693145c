/*
 * Builds both furnace nodes from one table of rows, so they differ only in name, description,
 * front texture, light and creative listing, and registers them in row order when the module
 * loads.
 */
#include "default/furnace.hpp"

#include <array>
#include <string>

#include "default/default_table.hpp"
#include "engine/registry.hpp"
#include "engine/server.hpp"

namespace quillanth::default_ {

namespace {

struct FurnaceRow {
  const char* name;
  const char* description;
  const char* front;
  int light_source;
  bool in_creative_inventory;
};

// The burning state gives off a little light and digs back into an unlit furnace.
constexpr std::array<FurnaceRow, 2> furnace_rows{{
    {.name = "default:furnace",
     .description = "Furnace",
     .front = "default_furnace_front.png",
     .light_source = 0,
     .in_creative_inventory = true},
    {.name = "default:furnace_active",
     .description = "Active Furnace",
     .front = "default_furnace_front_active.png",
     .light_source = 8,
     .in_creative_inventory = false},
}};

engine::NodeDef furnace_def(const FurnaceRow& row, const DefaultTable& table) {
  engine::NodeDef def;
  def.description = row.description;
  // Only the sixth tile, the front, comes from the row.
  def.tiles = {"default_furnace_top.png",  "default_furnace_bottom.png", "default_furnace_side.png",
               "default_furnace_side.png", "default_furnace_side.png",   row.front};
  def.groups = {{"cracky", 2}};
  // Must follow the assignment to groups above, which replaces the whole map and would drop this
  // entry.
  if (!row.in_creative_inventory) def.groups["not_in_creative_inventory"] = 1;
  // Facing: the engine's default placing turns the front toward the placer.
  def.param2_use = engine::Param2Use::facing;
  def.light_source = row.light_source;
  def.drop = engine::DropSpec::text("default:furnace");
  // Called at load, so the builder must already be in the table. From the empty record it fills
  // footstep and dug, the plain builder adds place, and dig stays unset.
  def.sounds = table.node_sound_stone_defaults({});
  return def;
}

}  // namespace

void load_furnace(engine::ScriptEnv& env, const engine::ModInfo& /*mod*/) {
  engine::Server* server = env.server();
  ENGINE_ASSERT(server != nullptr);
  const DefaultTable& table = default_table(env);
  for (const FurnaceRow& row : furnace_rows) {
    engine::Status status = server->registry().register_node(row.name, furnace_def(row, table));
    // A refused node is logged and the loop goes on to the next row.
    if (!status) env.log().error("default: " + status.error);
  }
}

}  // namespace quillanth::default_
