/*
 * Builds the 24 tools as every pairing of a kind with a material and registers them together with
 * the capabilities of the bare hand. The kind table gives the dig group, base times and punch
 * interval, and the material table scales or limits them by speed, level, uses and damage.
 * load_tools sets the hand first, then walks both tables, and their order is the order of
 * registration. A new row in either table yields a whole set of tools without further code.
 */
#include "default/tools.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "engine/server.hpp"

namespace quillanth::default_ {

namespace {

struct ToolKind {
  std::string_view name;  // default:<kind>_<material>; image default_tool_<material><kind>.png
  std::string_view noun;  // in the description
  std::string_view dig_group;
  // Seconds to dig a node of rating 1, 2 and 3 with a material of speed 1.
  std::array<double, 3> base_times;
  double full_punch_interval;
  // The result is floored at 1 in tool_caps, so a large value cannot bring the damage to zero or
  // below.
  int damage_below_sword;  // how much less fleshy damage than the sword of the same material
};

struct ToolMaterial {
  std::string_view name;
  std::string_view adjective;
  int level;     // the highest node level it digs
  double speed;  // dig times are divided by it
  int uses;      // digs of a node at the tool's own level before it wears out
  int damage;    // fleshy damage of its sword
};

constexpr std::array<ToolKind, 4> tool_kinds{{
    {.name = "pick",
     .noun = "Pickaxe",
     .dig_group = "cracky",
     .base_times = {4.0, 2.0, 1.0},
     .full_punch_interval = 1.2,
     .damage_below_sword = 2},
    {.name = "shovel",
     .noun = "Shovel",
     .dig_group = "crumbly",
     .base_times = {3.0, 1.5, 0.75},
     .full_punch_interval = 1.2,
     .damage_below_sword = 3},
    {.name = "axe",
     .noun = "Axe",
     .dig_group = "choppy",
     .base_times = {3.0, 1.5, 0.75},
     .full_punch_interval = 1.0,
     .damage_below_sword = 1},
    {.name = "sword",
     .noun = "Sword",
     .dig_group = "snappy",
     .base_times = {2.0, 1.0, 0.5},
     .full_punch_interval = 0.8,
     .damage_below_sword = 0},
}};

// Speed and level rise separately: mese digs as fast as diamond but stops at level 2, and only
// diamond reaches 3. Steel and bronze differ in name alone.
constexpr std::array<ToolMaterial, 6> tool_materials{{
    {.name = "wood", .adjective = "Wooden", .level = 1, .speed = 1.0, .uses = 10, .damage = 2},
    {.name = "stone", .adjective = "Stone", .level = 2, .speed = 1.25, .uses = 20, .damage = 4},
    {.name = "steel", .adjective = "Steel", .level = 2, .speed = 2.0, .uses = 30, .damage = 6},
    {.name = "bronze", .adjective = "Bronze", .level = 2, .speed = 2.0, .uses = 30, .damage = 6},
    {.name = "mese", .adjective = "Mese", .level = 2, .speed = 3.0, .uses = 40, .damage = 7},
    {.name = "diamond", .adjective = "Diamond", .level = 3, .speed = 3.0, .uses = 50, .damage = 8},
}};

// Makes the explicit copy that joining text with + and the string map keys need from a
// string_view.
std::string str(std::string_view text) {
  return std::string(text);
}

engine::ToolCaps tool_caps(const ToolKind& kind, const ToolMaterial& material) {
  engine::DigGroupCaps dig;
  for (int rating = 1; rating <= 3; ++rating) {
    // Ratings start at 1 and the array at 0, hence the shift. A stone pick has speed 1.25, so
    // rating 1 takes 4.0 / 1.25 = 3.2 s and rating 3 takes 0.8 s.
    dig.times[rating] = kind.base_times[static_cast<std::size_t>(rating - 1)] / material.speed;
  }
  dig.uses = material.uses;
  dig.max_level = material.level;

  engine::ToolCaps caps;
  caps.full_punch_interval = kind.full_punch_interval;
  // A tool that can dig a node always gets its drop.
  caps.max_drop_level = material.level;
  caps.dig_groups[str(kind.dig_group)] = dig;
  // The floor matters for the wooden shovel, where 2 - 3 would give -1; a diamond shovel gets 8 -
  // 3 = 5.
  caps.damage_groups["fleshy"] = std::max(1, material.damage - kind.damage_below_sword);
  return caps;
}

// Leaves the name unset, as load_tools passes it to register_tool separately.
engine::ItemDef tool_def(const ToolKind& kind, const ToolMaterial& material) {
  engine::ItemDef def;
  def.description = str(material.adjective) + " " + str(kind.noun);
  def.inventory_image = "default_tool_" + str(material.name) + str(kind.name) + ".png";
  def.tool_caps = tool_caps(kind, material);
  return def;
}

}  // namespace

// A rating without a time cannot be dug by hand: crumbly lacks rating 1, and snappy and choppy
// have only rating 3. Since the hand backs up every tool, adding a time here widens what all of
// them dig.
engine::ToolCaps hand_tool_caps() {
  engine::ToolCaps caps;
  caps.full_punch_interval = 0.9;
  caps.max_drop_level = 0;
  caps.dig_groups = {
      {"crumbly", {.times = {{2, 3.0}, {3, 0.7}}, .uses = 0, .max_level = 1}},
      {"snappy", {.times = {{3, 0.4}}, .uses = 0, .max_level = 1}},
      {"choppy", {.times = {{3, 2.0}}, .uses = 0, .max_level = 1}},
      {"oddly_breakable_by_hand",
       {.times = {{1, 3.5}, {2, 2.0}, {3, 0.7}}, .uses = 0, .max_level = 3}},
      {"dig_immediate", {.times = {{1, 1.0}, {2, 0.5}, {3, 0.1}}, .uses = 0, .max_level = 3}},
  };
  caps.damage_groups = {{"fleshy", 1}};
  return caps;
}

void load_tools(engine::ScriptEnv& env, const engine::ModInfo& /*mod*/) {
  engine::Server* server = env.server();
  // The registry is reached through the server, so the environment must have one by the time this
  // runs.
  ENGINE_ASSERT(server != nullptr);
  engine::Registry& registry = server->registry();
  registry.set_hand_tool_caps(hand_tool_caps());
  for (const ToolKind& kind : tool_kinds) {
    for (const ToolMaterial& material : tool_materials) {
      const std::string name = "default:" + str(kind.name) + "_" + str(material.name);
      engine::Status status = registry.register_tool(name, tool_def(kind, material));
      // A refused tool is logged and the loop goes on, so one failure does not cost the remaining
      // tools.
      if (!status) env.log().error("default: " + status.error);
    }
  }
}

}  // namespace quillanth::default_
