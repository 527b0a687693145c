// The catalogue's living things: the three kinds of tree with the apple, and the plants.
#include <string>

#include "default/nodes_local.hpp"

namespace quillanth::default_ {

namespace {

using engine::BoxShape;
using engine::DropSpec;

// One of a tree's nodes: the part after "default:" in its name, which also names its
// picture "default_<id>.png", and its description.
struct TreePart {
  std::string id;
  std::string description;
};

// One kind of tree; its four nodes differ from the other kinds' only in these.
struct TreeKind {
  TreePart trunk;  // its top and bottom show "default_<id>_top.png"
  TreePart planks;
  TreePart leaves;
  TreePart sapling;
};

// "pine_needles" becomes "default:pine_needles". The leaves' drop table uses this too, so a drop
// and the node it refers to cannot drift apart in spelling.
std::string node_name(const TreePart& part) {
  return "default:" + part.id;
}

// Builds the file name from the same id as the node name, so renaming a part also changes which
// picture it needs.
std::string texture(const TreePart& part) {
  return "default_" + part.id + ".png";
}

// Wraps a single box as a fixed shape. The six numbers are the low corner, then the high corner,
// in node units around the node's centre, so a full node runs from -0.5 to 0.5.
BoxShape fixed_box(const engine::Box& box) {
  return {.kind = BoxShape::Kind::fixed, .fixed = {box}};
}

NodeRow trunk_row(const TreeKind& kind) {
  const std::string top = "default_" + kind.trunk.id + "_top.png";
  // The facing use of param2 and the place_rotating hook belong together: the hook's placing
  // stores the trunk's orientation there, and without the facing use that number would not be read
  // as one.
  return {.name = node_name(kind.trunk),
          .description = kind.trunk.description,
          .tiles = {top, top, texture(kind.trunk)},
          .param2 = engine::Param2Use::facing,
          .cave_proof = true,
          .groups = {{"tree", 1}, {"choppy", 2}, {"oddly_breakable_by_hand", 1}, {"flammable", 2}},
          .sounds = Sounds::wood,
          .place = &place_rotating};
}

NodeRow planks_row(const TreeKind& kind) {
  return {.name = node_name(kind.planks),
          .description = kind.planks.description,
          .tiles = {texture(kind.planks)},
          .groups = {{"choppy", 2}, {"oddly_breakable_by_hand", 2}, {"flammable", 3}, {"wood", 1}},
          .sounds = Sounds::wood};
}

// Always exactly one item: the kind's sapling once in 20 digs, else the leaves themselves.
NodeRow leaves_row(const TreeKind& kind) {
  // The rare sapling is listed ahead of the leaves, with a limit of one item. When its 1 in 20
  // roll misses, the second entry, which has no rarity, supplies the leaves; in the other order
  // the leaves would take the single place.
  return {.name = node_name(kind.leaves),
          .description = kind.leaves.description,
          .tiles = {texture(kind.leaves)},
          .drawtype = engine::DrawType::leaves,
          .scale = 1.3,
          .sways = true,
          .lit = true,
          .cave_proof = true,
          .groups = {{"snappy", 3}, {"leafdecay", 3}, {"flammable", 2}, {"leaves", 1}},
          .drop = DropSpec::table(1, {{.items = {node_name(kind.sapling)}, .rarity = 20},
                                      {.items = {node_name(kind.leaves)}}}),
          .sounds = Sounds::leaves,
          .after_placed = &call_after_place_leaves};
}

// Not solid, so players walk through it and a torch cannot be hung on it. The pick box is 0.6 wide
// and 0.85 high, from -0.5 up to 0.35, which makes the area to point at smaller than the node.
NodeRow sapling_row(const TreeKind& kind) {
  return {.name = node_name(kind.sapling),
          .description = kind.sapling.description,
          .tiles = {texture(kind.sapling)},
          .inventory_image = texture(kind.sapling),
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

// Grass at one of its five stages. Stage 1's item is the item of every stage: placing it puts
// a random stage into the world. Stages 2 to 5 differ only in their pictures and dig back
// into the stage-1 item.
NodeRow grass_row(int stage, const BoxShape& low_box) {
  // Inside this function the name texture means this string and hides the helper function of the
  // same name.
  const std::string texture = "default_grass_" + std::to_string(stage) + ".png";
  NodeRow row{.name = "default:grass_" + std::to_string(stage),
              .description = "Grass",
              .tiles = {texture},
              .inventory_image = texture,
              .drawtype = engine::DrawType::plant,
              .sways = true,
              .lit = true,
              .solid = false,
              .replaceable = true,
              .pick_box = low_box,
              .groups = {{"snappy", 3}, {"flammable", 3}, {"flora", 1}, {"attached_node", 1}},
              .sounds = Sounds::leaves};
  // Stage 1 borrows the stage 3 picture for its item while its tile in the world stays its own. It
  // is also the one stage with the place_grass hook; a stack of stage 2 to 5 would go through the
  // engine's default placing and keep its stage.
  if (stage == 1) {
    row.inventory_image = "default_grass_3.png";
    row.place = &place_grass;
  } else {
    row.groups["not_in_creative_inventory"] = 1;
    // Grass dug at any of these stages joins the same stack as stage 1 instead of filling a slot
    // for each stage.
    row.drop = DropSpec::text("default:grass_1");
  }
  return row;
}

}  // namespace

void register_trees(engine::ScriptEnv& env) {
  // The parts are filled by position: trunk, planks, leaves, sapling. They share one type, so two
  // swapped entries would still compile and give the wrong rows.
  const TreeKind kinds[] = {
      {{"tree", "Tree"}, {"wood", "Wooden Planks"}, {"leaves", "Leaves"}, {"sapling", "Sapling"}},
      {{"jungletree", "Jungle Tree"},
       {"junglewood", "Junglewood Planks"},
       {"jungleleaves", "Jungle Leaves"},
       {"junglesapling", "Jungle Sapling"}},
      {{"pinetree", "Pine Tree"},
       {"pinewood", "Pinewood Planks"},
       {"pine_needles", "Pine Needles"},
       {"pine_sapling", "Pine Sapling"}},
  };
  // The leaves row names its sapling as a drop one step before the sapling itself is registered.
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
  // Covers the lowest 3/16 of the node: from -0.5 to -0.3125 is 0.1875. The dry shrub, the jungle
  // grass and all five grass stages share it.
  const BoxShape low_box = fixed_box({-0.5, -0.5, -0.5, 0.5, -0.3125, 0.5});

  // Cactus and papyrus both hook call_dig_up, which finds the table's dig_up at the time of
  // digging; if the table has none, the nodes above stay. The cactus also pairs the facing param2
  // with place_rotating, as the trunks do.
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
  };
  for (const NodeRow& row : rows) register_row(env, row);

  // The upper bound has to match the range place_grass draws from, 1 to 5. A stage drawn there
  // without a row here would name a node that was never registered. Stage 1 comes first, so the
  // later stages' drop already exists.
  for (int stage = 1; stage <= 5; ++stage) register_row(env, grass_row(stage, low_box));
}

}  // namespace quillanth::default_
