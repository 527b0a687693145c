// The catalogue's living things: the three kinds of tree with the apple, and the plants.
#include <string>

#include "default/nodes_local.hpp"

namespace quillanth::default_ {

namespace {

using engine::BoxShape;
using engine::DropSpec;

// One kind of tree; its four nodes differ from the other kinds' only in these.
struct TreeKind {
  std::string trunk;
  std::string trunk_description;
  std::string trunk_top;
  std::string trunk_side;
  std::string planks;
  std::string planks_description;
  std::string planks_texture;
  std::string leaves;
  std::string leaves_description;
  std::string leaves_texture;
  std::string sapling;
  std::string sapling_description;
  std::string sapling_texture;
};

BoxShape fixed_box(const engine::Box& box) {
  return {.kind = BoxShape::Kind::fixed, .fixed = {box}};
}

NodeRow trunk_row(const TreeKind& kind) {
  return {.name = kind.trunk,
          .description = kind.trunk_description,
          .tiles = {kind.trunk_top, kind.trunk_top, kind.trunk_side},
          .param2 = engine::Param2Use::facing,
          .cave_proof = true,
          .groups = {{"tree", 1}, {"choppy", 2}, {"oddly_breakable_by_hand", 1}, {"flammable", 2}},
          .sounds = Sounds::wood,
          .place = &place_rotating};
}

NodeRow planks_row(const TreeKind& kind) {
  return {.name = kind.planks,
          .description = kind.planks_description,
          .tiles = {kind.planks_texture},
          .groups = {{"choppy", 2}, {"oddly_breakable_by_hand", 2}, {"flammable", 3}, {"wood", 1}},
          .sounds = Sounds::wood};
}

// Always exactly one item: the kind's sapling once in 20 digs, else the leaves themselves.
NodeRow leaves_row(const TreeKind& kind) {
  return {.name = kind.leaves,
          .description = kind.leaves_description,
          .tiles = {kind.leaves_texture},
          .drawtype = engine::DrawType::leaves,
          .scale = 1.3,
          .sways = true,
          .lit = true,
          .cave_proof = true,
          .groups = {{"snappy", 3}, {"leafdecay", 3}, {"flammable", 2}, {"leaves", 1}},
          .drop = DropSpec::table(
              1, {{.items = {kind.sapling}, .rarity = 20}, {.items = {kind.leaves}}}),
          .sounds = Sounds::leaves,
          .after_placed = &call_after_place_leaves};
}

NodeRow sapling_row(const TreeKind& kind) {
  return {.name = kind.sapling,
          .description = kind.sapling_description,
          .tiles = {kind.sapling_texture},
          .inventory_image = kind.sapling_texture,
          .drawtype = engine::DrawType::plant,
          .lit = true,
          .solid = false,
          .pick_box = fixed_box({-0.3, -0.5, -0.3, 0.3, 0.35, 0.3}),
          .groups = {{"snappy", 2},
                     {"dig_immediate", 3},
                     {"flammable", 2},
                     {"attached_node", 1},
                     {"sapling", 1}},
          .sounds = Sounds::leaves};
}

}  // namespace

void register_trees(engine::ScriptEnv& env) {
  const TreeKind kinds[] = {
      {.trunk = "default:tree",
       .trunk_description = "Tree",
       .trunk_top = "default_tree_top.png",
       .trunk_side = "default_tree.png",
       .planks = "default:wood",
       .planks_description = "Wooden Planks",
       .planks_texture = "default_wood.png",
       .leaves = "default:leaves",
       .leaves_description = "Leaves",
       .leaves_texture = "default_leaves.png",
       .sapling = "default:sapling",
       .sapling_description = "Sapling",
       .sapling_texture = "default_sapling.png"},
      {.trunk = "default:jungletree",
       .trunk_description = "Jungle Tree",
       .trunk_top = "default_jungletree_top.png",
       .trunk_side = "default_jungletree.png",
       .planks = "default:junglewood",
       .planks_description = "Junglewood Planks",
       .planks_texture = "default_junglewood.png",
       .leaves = "default:jungleleaves",
       .leaves_description = "Jungle Leaves",
       .leaves_texture = "default_jungleleaves.png",
       .sapling = "default:junglesapling",
       .sapling_description = "Jungle Sapling",
       .sapling_texture = "default_junglesapling.png"},
      {.trunk = "default:pinetree",
       .trunk_description = "Pine Tree",
       .trunk_top = "default_pinetree_top.png",
       .trunk_side = "default_pinetree.png",
       .planks = "default:pinewood",
       .planks_description = "Pinewood Planks",
       .planks_texture = "default_pinewood.png",
       .leaves = "default:pine_needles",
       .leaves_description = "Pine Needles",
       .leaves_texture = "default_pine_needles.png",
       .sapling = "default:pine_sapling",
       .sapling_description = "Pine Sapling",
       .sapling_texture = "default_pine_sapling.png"},
  };
  for (const TreeKind& kind : kinds) {
    register_row(env, trunk_row(kind));
    register_row(env, planks_row(kind));
    register_row(env, leaves_row(kind));
    register_row(env, sapling_row(kind));
  }

  // The common tree's fruit: eaten from the hand, and marked when a player places it so
  // leaf decay spares it; unmarked apples decay with the leaves and drop themselves.
  register_row(env, {.name = "default:apple",
                     .description = "Apple",
                     .tiles = {"default_apple.png"},
                     .inventory_image = "default_apple.png",
                     .drawtype = engine::DrawType::plant,
                     .lit = true,
                     .sunlight_through = true,
                     .solid = false,
                     .pick_box = fixed_box({-0.2, -0.5, -0.2, 0.2, 0, 0.2}),
                     .groups = {{"fleshy", 3},
                                {"dig_immediate", 3},
                                {"flammable", 2},
                                {"leafdecay", 3},
                                {"leafdecay_drop", 1}},
                     .sounds = Sounds::leaves,
                     .after_placed = &mark_placed_apple,
                     .eat = 1});
}

void register_plants(engine::ScriptEnv& env) {
  const BoxShape low_box = fixed_box({-0.5, -0.5, -0.5, 0.5, -0.3125, 0.5});
  const engine::Groups grass_groups = {
      {"snappy", 3}, {"flammable", 3}, {"flora", 1}, {"attached_node", 1}};
  engine::Groups later_grass_groups = grass_groups;
  later_grass_groups["not_in_creative_inventory"] = 1;

  const NodeRow rows[] = {
      {.name = "default:cactus",
       .description = "Cactus",
       .tiles = {"default_cactus_top.png", "default_cactus_top.png", "default_cactus_side.png"},
       .param2 = engine::Param2Use::facing,
       .groups = {{"snappy", 1}, {"choppy", 3}, {"flammable", 2}},
       .sounds = Sounds::wood,
       .after_dug = &call_dig_up,
       .place = &place_rotating},
      {.name = "default:papyrus",
       .description = "Papyrus",
       .tiles = {"default_papyrus.png"},
       .inventory_image = "default_papyrus.png",
       .drawtype = engine::DrawType::plant,
       .lit = true,
       .solid = false,
       .pick_box = fixed_box({-0.3, -0.5, -0.3, 0.3, 0.5, 0.3}),
       .groups = {{"snappy", 3}, {"flammable", 2}},
       .sounds = Sounds::leaves,
       .after_dug = &call_dig_up},
      {.name = "default:dry_shrub",
       .description = "Dry Shrub",
       .tiles = {"default_dry_shrub.png"},
       .inventory_image = "default_dry_shrub.png",
       .drawtype = engine::DrawType::plant,
       .sways = true,
       .lit = true,
       .solid = false,
       .replaceable = true,
       .pick_box = low_box,
       .groups = {{"snappy", 3}, {"flammable", 3}, {"attached_node", 1}},
       .sounds = Sounds::leaves},
      {.name = "default:junglegrass",
       .description = "Jungle Grass",
       .tiles = {"default_junglegrass.png"},
       .inventory_image = "default_junglegrass.png",
       .drawtype = engine::DrawType::plant,
       .scale = 1.3,
       .sways = true,
       .lit = true,
       .solid = false,
       .replaceable = true,
       .pick_box = low_box,
       .groups = {{"snappy", 3}, {"flammable", 2}, {"flora", 1}, {"attached_node", 1}},
       .sounds = Sounds::leaves},
      // The item of every stage; placing it puts a random stage into the world.
      {.name = "default:grass_1",
       .description = "Grass",
       .tiles = {"default_grass_1.png"},
       .inventory_image = "default_grass_3.png",
       .drawtype = engine::DrawType::plant,
       .sways = true,
       .lit = true,
       .solid = false,
       .replaceable = true,
       .pick_box = low_box,
       .groups = grass_groups,
       .sounds = Sounds::leaves,
       .place = &place_grass},
  };
  for (const NodeRow& row : rows) register_row(env, row);

  // Stages 2 to 5 differ only in their pictures and dig back into the stage-1 item.
  for (int stage = 2; stage <= 5; ++stage) {
    const std::string texture = "default_grass_" + std::to_string(stage) + ".png";
    register_row(env, {.name = "default:grass_" + std::to_string(stage),
                       .description = "Grass",
                       .tiles = {texture},
                       .inventory_image = texture,
                       .drawtype = engine::DrawType::plant,
                       .sways = true,
                       .lit = true,
                       .solid = false,
                       .replaceable = true,
                       .pick_box = low_box,
                       .groups = later_grass_groups,
                       .drop = DropSpec::text("default:grass_1"),
                       .sounds = Sounds::leaves});
  }
}

}  // namespace quillanth::default_
