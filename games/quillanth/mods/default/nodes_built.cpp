// The catalogue's made things: the torch, the built items and the novelty blocks.
#include <string>

#include "default/nodes_local.hpp"

namespace quillanth::default_ {

namespace {

using engine::BoxShape;

// Frames are 16 by 16, and period is passed on unchanged as the animation's length; the torch uses
// 3.0 for its three tiles.
engine::Tile animated(const std::string& texture, double period) {
  return {texture, engine::TileAnimation{.frame_width = 16, .frame_height = 16, .length = period},
          false};
}

// A Box reads as the low corner, then the high corner, with the node spanning -0.5 to 0.5 on each
// axis. The fence's 1/7 thus gives a column 2/7 wide and full height, and the rail's top at
// -0.4375 a slab 1/16 thick.
BoxShape fixed_box(const engine::Box& box) {
  return {.kind = BoxShape::Kind::fixed, .fixed = {box}};
}

}  // namespace

// Mounted by the engine's default placing from the pointed face; drawn and picked by the way
// it hangs.
void register_torch(engine::ScriptEnv& env) {
  // The light is one step below LIGHT_MAX, read from the table at load. Each pick box starts at
  // the face the torch hangs on: the floor box rises from -0.5 to 0.1, the ceiling box comes down
  // from 0.5 to -0.1, and the wall box reaches from x -0.5 to -0.2.
  register_row(
      env, {.name = "default:torch",
            .description = "Torch",
            .tiles = {animated("default_torch_on_floor_animated.png", 3.0),
                      animated("default_torch_on_ceiling_animated.png", 3.0),
                      animated("default_torch_animated.png", 3.0)},
            .inventory_image = "default_torch_on_floor.png",
            .drawtype = engine::DrawType::torch,
            .lit = true,
            .sunlight_through = true,
            .param2 = engine::Param2Use::wall_mounted,
            .light_source = default_table(env).LIGHT_MAX - 1,
            .solid = false,
            .cave_proof = true,
            .pick_box = {.kind = BoxShape::Kind::wall_mounted,
                         .ceiling = engine::Box{-0.1, -0.1, -0.1, 0.1, 0.5, 0.1},
                         .floor = engine::Box{-0.1, -0.5, -0.1, 0.1, 0.1, 0.1},
                         .wall = engine::Box{-0.5, -0.3, -0.1, -0.2, 0.3, 0.1}},
            .groups = {{"choppy", 2}, {"dig_immediate", 3}, {"flammable", 1}, {"attached_node", 1}},
            .sounds = Sounds::plain,
            .old_wall_mounting = true});
}

// The rows live only for this call. That is enough, since register_row copies the fields into its
// own def and bind_hooks copies the function pointers.
void register_built(engine::ScriptEnv& env) {
  // Designated initialisers have to follow the order in which NodeRow declares its fields, or the
  // row does not compile; a field left out keeps its default. The ladder, fence and rail name an
  // inventory_image, while the glass and brick rows leave it out, so for them that field and the
  // wield image copied from it stay at the default. The fence's image is one string: the two
  // literals join to end in 255,126,126.
  const NodeRow rows[] = {
      // The engine's own pick boxes for wall-mounted nodes.
      {.name = "default:ladder",
       .description = "Ladder",
       .tiles = {"default_ladder.png"},
       .inventory_image = "default_ladder.png",
       .drawtype = engine::DrawType::flat,
       .lit = true,
       .param2 = engine::Param2Use::wall_mounted,
       .solid = false,
       .climbable = true,
       .cave_proof = true,
       .pick_box = {.kind = BoxShape::Kind::wall_mounted},
       .groups = {{"choppy", 2}, {"oddly_breakable_by_hand", 3}, {"flammable", 2}},
       .sounds = Sounds::wood,
       .old_wall_mounting = true},
      {.name = "default:fence_wood",
       .description = "Wooden Fence",
       .tiles = {"default_wood.png"},
       .inventory_image =
           "default_fence_overlay.png^default_wood.png^default_fence_overlay.png^[makealpha:255,"
           "126,126",
       .drawtype = engine::DrawType::fence,
       .lit = true,
       .cave_proof = true,
       .pick_box = fixed_box({-1.0 / 7, -0.5, -1.0 / 7, 1.0 / 7, 0.5, 1.0 / 7}),
       .groups = {{"choppy", 2}, {"oddly_breakable_by_hand", 2}, {"flammable", 2}},
       .sounds = Sounds::wood},
      {.name = "default:glass",
       .description = "Glass",
       .tiles = {"default_glass.png", "default_glass_detail.png"},
       .drawtype = engine::DrawType::framed_glass,
       .lit = true,
       .sunlight_through = true,
       .cave_proof = true,
       .groups = {{"cracky", 3}, {"oddly_breakable_by_hand", 3}},
       .sounds = Sounds::glass},
      {.name = "default:obsidian_glass",
       .description = "Obsidian Glass",
       .tiles = {"default_obsidian_glass.png"},
       .drawtype = engine::DrawType::glass,
       .lit = true,
       .sunlight_through = true,
       .cave_proof = true,
       .groups = {{"cracky", 3}, {"oddly_breakable_by_hand", 3}},
       .sounds = Sounds::glass},
      // Straight, curved, T-junction and crossing pieces; silent.
      {.name = "default:rail",
       .description = "Rail",
       .tiles = {"default_rail.png", "default_rail_curved.png", "default_rail_t_junction.png",
                 "default_rail_crossing.png"},
       .inventory_image = "default_rail.png",
       .drawtype = engine::DrawType::rail,
       .lit = true,
       .solid = false,
       .cave_proof = true,
       .pick_box = fixed_box({-0.5, -0.5, -0.5, 0.5, -0.4375, 0.5}),
       .groups = {{"bendy", 2}, {"dig_immediate", 2}, {"attached_node", 1}}},
      {.name = "default:brick",
       .description = "Brick Block",
       .tiles = {"default_brick.png"},
       .cave_proof = true,
       .groups = {{"cracky", 3}},
       .sounds = Sounds::stone},
  };
  // Registration follows the table from ladder to brick. A row the registry refuses is logged by
  // register_row and the loop carries on, so one bad entry does not keep the others out.
  for (const NodeRow& row : rows) register_row(env, row);
}

void register_novelty(engine::ScriptEnv& env) {
  // Both cat blocks store a facing in param2, but only default:nyancat sets old_simple_facing. In
  // its six tiles the back comes fifth and the front last, so the order of the list matters:
  // moving an entry puts its picture on another side.
  const NodeRow rows[] = {
      // No dig group at all, so neither a tool nor the hand digs it.
      {.name = "default:cloud",
       .description = "Cloud",
       .tiles = {"default_cloud.png"},
       .groups = {{"not_in_creative_inventory", 1}},
       .sounds = Sounds::plain},
      // The engine's default placing turns the front toward the placer.
      {.name = "default:nyancat",
       .description = "Nyan Cat",
       .tiles = {"default_nc_side.png", "default_nc_side.png", "default_nc_side.png",
                 "default_nc_side.png", "default_nc_back.png", "default_nc_front.png"},
       .param2 = engine::Param2Use::facing,
       .cave_proof = true,
       .groups = {{"cracky", 2}},
       .sounds = Sounds::plain,
       .old_simple_facing = true},
      {.name = "default:nyancat_rainbow",
       .description = "Nyan Cat Rainbow",
       .tiles = {"default_nc_rb.png^[transformR90", "default_nc_rb.png^[transformR90",
                 "default_nc_rb.png"},
       .param2 = engine::Param2Use::facing,
       .cave_proof = true,
       .groups = {{"cracky", 2}},
       .sounds = Sounds::plain},
  };
  for (const NodeRow& row : rows) register_row(env, row);
}

}  // namespace quillanth::default_
