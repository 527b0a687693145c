// Private to the nodes module: the row every catalogue table is made of, the loop body that
// registers one, the family tables, and the hooks the rows name.
//
// A row lists only what differs from the engine's defaults; register_row turns it into a
// node definition, builds its sounds with the table's builder for its material (the row's
// override entries first), binds its hooks to the environment, and registers the alias
// right after its target.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "default/default_table.hpp"
#include "engine/env.hpp"
#include "engine/items.hpp"
#include "engine/registry.hpp"

namespace quillanth::default_ {

// Which sound builder a node takes its sounds from; none leaves it silent.
enum class Sounds { none, plain, stone, dirt, sand, wood, leaves, glass };

// Hooks as rows name them: free functions that get the environment first.
using ConstructedFn = void (*)(engine::ScriptEnv& env, const engine::NodePos& pos);
using AfterPlacedFn = bool (*)(engine::ScriptEnv& env, const engine::NodePos& pos,
                               engine::Player* placer, const engine::ItemStack& stack,
                               const engine::PointedThing& pointed);
using AfterDugFn = void (*)(engine::ScriptEnv& env, const engine::NodePos& pos,
                            const engine::Node& old_node, const engine::NodeMeta& old_meta,
                            engine::Player* digger);
using PlaceFn = engine::ItemStack (*)(engine::ScriptEnv& env, const engine::ItemStack& stack,
                                      engine::Player* placer, const engine::PointedThing& pointed);

struct NodeRow {
  std::string name{};
  std::string description{};
  std::vector<engine::Tile> tiles{};
  std::vector<engine::Tile> special_tiles{};
  std::string inventory_image{};  // also the wield image
  engine::DrawType drawtype = engine::DrawType::cube;
  double scale = 1.0;
  bool sways = false;
  int opacity = 255;
  std::optional<std::string> view_tint{};
  engine::BoxShape boxes{};
  bool lit = false;
  bool sunlight_through = false;
  engine::Param2Use param2 = engine::Param2Use::none;
  int light_source = 0;
  bool solid = true;
  bool replaceable = false;
  bool climbable = false;
  bool pointable = true;
  bool diggable = true;
  bool cave_proof = false;
  engine::BoxShape pick_box{};
  engine::LiquidDef liquid{};
  int drowning = 0;
  int damage_per_second = 0;
  engine::Groups groups{};
  engine::DropSpec drop{};
  Sounds sounds = Sounds::none;
  engine::NodeSounds sound_override{};  // entries the builder must keep
  bool old_mineral_stone = false;
  bool old_wall_mounting = false;
  bool old_simple_facing = false;
  // Hooks; null leaves the engine's default.
  ConstructedFn constructed = nullptr;
  AfterPlacedFn after_placed = nullptr;
  AfterDugFn after_dug = nullptr;
  PlaceFn place = nullptr;
  // Gives the definition further behaviour of its own, last before it is registered.
  void (*install)(engine::ScriptEnv& env, engine::NodeDef& def) = nullptr;
  int eat = 0;          // eaten on use, changing the user's health by this much; 0 = not eaten
  std::string alias{};  // registered right after the node; "" = none
};

void register_row(engine::ScriptEnv& env, const NodeRow& row);

// A view tint from alpha, red, green and blue, as "#AARRGGBB".
[[nodiscard]] std::string argb(int alpha, int red, int green, int blue);

// The families, in registration order.
void register_stone(engine::ScriptEnv& env);
void register_earth(engine::ScriptEnv& env);
void register_trees(engine::ScriptEnv& env);
void register_ores(engine::ScriptEnv& env);
void register_plants(engine::ScriptEnv& env);
void register_liquids(engine::ScriptEnv& env);
void register_torch(engine::ScriptEnv& env);
void register_built(engine::ScriptEnv& env);
void register_novelty(engine::ScriptEnv& env);

// Hooks the rows name (nodes_hooks.cpp).
void snow_on_grass(engine::ScriptEnv& env, const engine::NodePos& pos);
engine::ItemStack place_grass(engine::ScriptEnv& env, const engine::ItemStack& stack,
                              engine::Player* placer, const engine::PointedThing& pointed);
engine::ItemStack place_rotating(engine::ScriptEnv& env, const engine::ItemStack& stack,
                                 engine::Player* placer, const engine::PointedThing& pointed);
bool mark_placed_apple(engine::ScriptEnv& env, const engine::NodePos& pos, engine::Player* placer,
                       const engine::ItemStack& stack, const engine::PointedThing& pointed);
// Call the table's hook of that name, looked up at every call.
bool call_after_place_leaves(engine::ScriptEnv& env, const engine::NodePos& pos,
                             engine::Player* placer, const engine::ItemStack& stack,
                             const engine::PointedThing& pointed);
void call_dig_up(engine::ScriptEnv& env, const engine::NodePos& pos, const engine::Node& old_node,
                 const engine::NodeMeta& old_meta, engine::Player* digger);

}  // namespace quillanth::default_
