/*
 * Registers the game's doors and trapdoor by copying plain data into definition records and
 * passing them to the functions in the table "doors". The default mod's table supplies the node
 * sounds, so both tables must be in place before load_game_doors runs. A refused registration is
 * logged and loading goes on with the next entry.
 */
#include "doors/game_doors.hpp"

#include <string>
#include <vector>

#include "default/default_table.hpp"
#include "doors/doors_table.hpp"
#include "engine/craft.hpp"
#include "engine/server.hpp"

namespace quillanth::doors {

namespace {

enum class Sounds { wood, glass };

// Holds plain values only. The sounds stay an enum here because the real NodeSounds are built from
// the default mod's table at registration. Boxes and door sounds have no field, so register_door
// fills in its defaults for them.
struct DoorRow {
  std::string name{};
  std::string description{};
  std::string inventory_image{};
  DoorTiles tiles_bottom{};
  DoorTiles tiles_top{};
  engine::Groups groups{};
  bool only_placer_can_open = false;
  Sounds sounds = Sounds::wood;
  bool sunlight = false;
  std::string material{};  // fills all six cells of the recipe, 2 wide and 3 high
};

// Every row carries the group "door", which ends up on all four nodes of the door. place_door
// looks for that group beside a new door, so a row without it would never turn its neighbour into
// a right leaf.
std::vector<DoorRow> door_rows() {
  return {
      {.name = "doors:door_wood",
       .description = "Wooden Door",
       .inventory_image = "doors_wood.png",
       .tiles_bottom = {"doors_wood_b.png", "doors_brown.png"},
       .tiles_top = {"doors_wood_a.png", "doors_brown.png"},
       .groups = {{"snappy", 1},
                  {"choppy", 2},
                  {"oddly_breakable_by_hand", 2},
                  {"flammable", 2},
                  {"door", 1}},
       .material = "group:wood"},
      {.name = "doors:door_steel",
       .description = "Steel Door",
       .inventory_image = "doors_steel.png",
       .tiles_bottom = {"doors_steel_b.png", "doors_grey.png"},
       .tiles_top = {"doors_steel_a.png", "doors_grey.png"},
       .groups =
           {{"snappy", 1}, {"bendy", 2}, {"cracky", 1}, {"melty", 2}, {"level", 2}, {"door", 1}},
       .only_placer_can_open = true,
       .material = "default:steel_ingot"},
      {.name = "doors:door_glass",
       .description = "Glass Door",
       .inventory_image = "doors_glass.png",
       .tiles_bottom = {"doors_glass_b.png", "doors_glass_side.png"},
       .tiles_top = {"doors_glass_a.png", "doors_glass_side.png"},
       .groups = {{"snappy", 1}, {"cracky", 1}, {"oddly_breakable_by_hand", 3}, {"door", 1}},
       .sounds = Sounds::glass,
       .sunlight = true,
       .material = "default:glass"},
      {.name = "doors:door_obsidian_glass",
       .description = "Obsidian Glass Door",
       .inventory_image = "doors_obsidian_glass.png",
       .tiles_bottom = {"doors_obsidian_glass_b.png", "doors_obsidian_glass_side.png"},
       .tiles_top = {"doors_obsidian_glass_a.png", "doors_obsidian_glass_side.png"},
       .groups = {{"snappy", 1}, {"cracky", 1}, {"oddly_breakable_by_hand", 3}, {"door", 1}},
       .sounds = Sounds::glass,
       .sunlight = true,
       .material = "default:obsidian_glass"},
  };
}

// Anything other than wood gets the glass set, so a further enumerator needs its own branch here.
engine::NodeSounds build_sounds(const default_::DefaultTable& base, Sounds sounds) {
  return sounds == Sounds::wood ? base.node_sound_wood_defaults({})
                                : base.node_sound_glass_defaults({});
}

void report(engine::ScriptEnv& env, const engine::Status& status) {
  if (!status) env.log().error(status.error);
}

void register_doors(engine::ScriptEnv& env) {
  const default_::DefaultTable& base = default_::default_table(env);
  engine::Server& server = *env.server();
  for (const DoorRow& row : door_rows()) {
    // A fresh record for each row, and not const, because register_door writes its defaults into
    // the record it is given.
    DoorDef def{.description = row.description,
                .inventory_image = row.inventory_image,
                .groups = row.groups,
                .tiles_bottom = row.tiles_bottom,
                .tiles_top = row.tiles_top,
                .only_placer_can_open = row.only_placer_can_open,
                .sounds = build_sounds(base, row.sounds),
                .sunlight = row.sunlight};
    report(env, doors_table(env).register_door(row.name, def));
    // Two cells wide and three rows high: six "default:steel_ingot" give one steel door.
    const std::vector<std::string> pair{row.material, row.material};
    server.register_recipe({.output = row.name, .rows = {pair, pair, pair}});
  }
}

void register_game_trapdoor(engine::ScriptEnv& env) {
  const default_::DefaultTable& base = default_::default_table(env);
  // Both sounds are named because an unset one leaves a trapdoor silent, whereas a door falls back
  // to these same two names.
  TrapdoorDef def{.node = {.description = "Trapdoor",
                           .inventory_image = "doors_trapdoor.png",
                           .wield_image = "doors_trapdoor.png",
                           .groups = {{"snappy", 1},
                                      {"choppy", 2},
                                      {"oddly_breakable_by_hand", 2},
                                      {"flammable", 2},
                                      {"door", 1}},
                           .sounds = base.node_sound_wood_defaults({})},
                  .tile_front = "doors_trapdoor.png",
                  .tile_side = "doors_trapdoor_side.png",
                  .sound_open = "doors_door_open",
                  .sound_close = "doors_door_close"};
  report(env, doors_table(env).register_trapdoor("doors:trapdoor", def));
  // Two full rows over an empty one: six items of "group:wood" give two trapdoors.
  const std::vector<std::string> wood(3, "group:wood");
  env.server()->register_recipe(
      {.output = "doors:trapdoor 2", .rows = {wood, wood, std::vector<std::string>(3, "")}});
}

}  // namespace

// load_api must have run first, since doors_table asserts that the table exists.
void load_game_doors(engine::ScriptEnv& env) {
  register_doors(env);
  register_game_trapdoor(env);
}

}  // namespace quillanth::doors
