/*
 * Turns rows of plain data into registered engine nodes and loads the catalogue family by family.
 * A row's path runs through register_row: fields are copied into a NodeDef, the sound material
 * becomes a full sound set, function pointers become hooks, the row's install function may adjust
 * the result, and the server's registry takes it. The hooks keep a reference to the ScriptEnv, so
 * it has to outlive the nodes registered here.
 */
#include "default/nodes.hpp"

#include <cstdio>
#include <utility>

#include "default/engine_actions.hpp"
#include "default/nodes_containers.hpp"
#include "default/nodes_local.hpp"
#include "engine/server.hpp"

namespace quillanth::default_ {

namespace {

// Settings already in sounds go into the builder the material names, so a row can pass its own
// override along; none hands them back untouched.
engine::NodeSounds build_sounds(const DefaultTable& table, Sounds material,
                                engine::NodeSounds sounds) {
  switch (material) {
    case Sounds::none:
      return sounds;
    case Sounds::plain:
      return table.node_sound_defaults(std::move(sounds));
    case Sounds::stone:
      return table.node_sound_stone_defaults(std::move(sounds));
    case Sounds::dirt:
      return table.node_sound_dirt_defaults(std::move(sounds));
    case Sounds::sand:
      return table.node_sound_sand_defaults(std::move(sounds));
    case Sounds::wood:
      return table.node_sound_wood_defaults(std::move(sounds));
    case Sounds::leaves:
      return table.node_sound_leaves_defaults(std::move(sounds));
    case Sounds::glass:
      return table.node_sound_glass_defaults(std::move(sounds));
  }
  return sounds;
}

// The function pointers are copied into the closures because the row can be an element of a local
// array that is gone once its family is registered. A null pointer leaves the def's hook as it
// was.
void bind_hooks(engine::ScriptEnv& env, const NodeRow& row, engine::NodeDef& def) {
  if (row.constructed != nullptr) {
    def.constructed = [&env, fn = row.constructed](const engine::NodePos& pos) { fn(env, pos); };
  }
  if (row.after_placed != nullptr) {
    def.after_placed = [&env, fn = row.after_placed](
                           const engine::NodePos& pos, engine::Player* placer,
                           const engine::ItemStack& stack, const engine::PointedThing& pointed) {
      return fn(env, pos, placer, stack, pointed);
    };
  }
  if (row.after_dug != nullptr) {
    def.after_dug = [&env, fn = row.after_dug](
                        const engine::NodePos& pos, const engine::Node& old_node,
                        const engine::NodeMeta& old_meta,
                        engine::Player* digger) { fn(env, pos, old_node, old_meta, digger); };
  }
  if (row.place != nullptr) {
    def.place_action = [&env, fn = row.place](const engine::ItemStack& stack,
                                              engine::Player* placer,
                                              const engine::PointedThing& pointed) {
      return fn(env, stack, placer, pointed);
    };
  }
  if (row.eat != 0) def.use_action = engine_eat_action(*env.server(), row.eat);
}

}  // namespace

std::string argb(int alpha, int red, int green, int blue) {
  // One # plus four pairs of hex digits plus the closing zero is exactly 10 bytes: argb(128, 0,
  // 10, 255) gives #80000AFF. Components have to stay within 0 to 255, as a larger one takes more
  // digits and snprintf then cuts off the end.
  char text[10];
  std::snprintf(text, sizeof text, "#%02X%02X%02X%02X", alpha, red, green, blue);
  return text;
}

void register_row(engine::ScriptEnv& env, const NodeRow& row) {
  engine::NodeDef def;
  def.description = row.description;
  def.inventory_image = row.inventory_image;
  def.wield_image = row.inventory_image;
  def.groups = row.groups;
  def.tiles = row.tiles;
  def.special_tiles = row.special_tiles;
  def.drawtype = row.drawtype;
  def.sways = row.sways ? 1 : 0;
  def.scale = row.scale;
  def.opacity = row.opacity;
  def.view_tint = row.view_tint;
  def.boxes = row.boxes;
  def.old_mineral_stone = row.old_mineral_stone;
  def.old_wall_mounting = row.old_wall_mounting;
  def.old_simple_facing = row.old_simple_facing;
  def.lit = row.lit;
  def.param2_use = row.param2;
  def.sunlight_through = row.sunlight_through;
  def.light_source = row.light_source;
  def.solid = row.solid;
  def.replaceable = row.replaceable;
  def.climbable = row.climbable;
  def.pointable = row.pointable;
  def.diggable = row.diggable;
  def.cave_proof = row.cave_proof;
  def.pick_box = row.pick_box;
  def.liquid = row.liquid;
  def.drowning = row.drowning;
  def.damage_per_second = row.damage_per_second;
  def.drop = row.drop;
  def.sounds = build_sounds(default_table(env), row.sounds, row.sound_override);
  bind_hooks(env, row, def);
  // Runs after bind_hooks, so a hook set by install replaces the one from the row, and before the
  // move below, after which def must not be used.
  if (row.install != nullptr) row.install(env, def);

  engine::Registry& registry = env.server()->registry();
  if (const engine::Status status = registry.register_node(row.name, std::move(def)); !status) {
    env.log().error("default: node " + row.name + " not registered: " + status.error);
  }
  if (row.alias.empty()) return;
  if (const engine::Status status = registry.register_alias(row.alias, row.name); !status) {
    env.log().error("default: alias " + row.alias + " not registered: " + status.error);
  }
}

void load_nodes(engine::ScriptEnv& env, const engine::ModInfo& /*mod*/) {
  // register_row and the install functions dereference env.server() without a test of their own,
  // so a missing server has to stop the load here.
  ENGINE_ASSERT(env.server() != nullptr);
  register_stone(env);
  register_earth(env);
  register_trees(env);
  register_ores(env);
  register_plants(env);
  register_liquids(env);
  register_torch(env);
  register_built(env);
  register_novelty(env);
  // The containers of the built family (chests, bookshelf, sign) follow the catalogue.
  register_containers(env);
}

}  // namespace quillanth::default_
