/*
 * Registers an arrow kind whose two callbacks both end in the same blast. An object hit is punched
 * first and the blast is centred on the fireball; a node hit blasts around the position handed to
 * the callback.
 */
#include "mobs/fireball.hpp"

#include <optional>
#include <string>
#include <vector>

#include "engine/map.hpp"
#include "engine/object.hpp"
#include "engine/registry.hpp"
#include "engine/server.hpp"
#include "mobs/api_local.hpp"
#include "mobs/arrow.hpp"
#include "mobs/mobs_table.hpp"

namespace quillanth::mobs {

namespace {

constexpr int fireball_damage = 4;
constexpr double fireball_velocity = 5;
// Per cent: a blasted cell whose node is not flammable catches fire all the same.
constexpr int flame_chance = 30;
constexpr const char* flame = "fire:basic_flame";

// The cells at the offsets -1..1 in x and z and y_low..y_high in y around centre.
void blast(engine::ScriptEnv& env, const engine::Vec3& centre, int y_low, int y_high) {
  engine::Server& server = server_of(env);
  engine::Map& map = server.map();
  const engine::Registry& registry = server.registry();
  for (int dx = -1; dx <= 1; ++dx) {
    for (int dy = y_low; dy <= y_high; ++dy) {
      for (int dz = -1; dz <= 1; ++dz) {
        const engine::NodePos cell =
            (centre + engine::Vec3{double(dx), double(dy), double(dz)}).node();
        // A mob's blast must not break into a protected area.
        if (map.is_protected(cell, "")) continue;
        const bool flammable = registry.group_rating(map.get_node(cell).name, "flammable") > 0;
        // The number is drawn only for a cell that is neither protected nor flammable, so
        // reordering these tests would change what a seed gives. A draw of 30 lights the cell, 31
        // clears it.
        if (flammable || env.random().range(1, 100) <= flame_chance) {
          map.set_node(cell, engine::Node{.name = flame});
        } else {
          map.remove_node(cell);
        }
      }
    }
  }
}

void hit_object(engine::ScriptEnv& env, Arrow& fireball, engine::ObjectHandle& target) {
  engine::ObjectHandle self = fireball.object();
  // Both positions are copied before the punch, which may remove the target. If either is missing,
  // there is neither punch nor blast.
  const std::optional<engine::Vec3> at = self.pos();
  const std::optional<engine::Vec3> target_pos = target.pos();
  if (!at || !target_pos) return;
  const engine::ToolCaps caps{.full_punch_interval = 1.0,
                              .damage_groups = {{"fleshy", fireball_damage}}};
  // The elapsed time equals the full punch interval, 1.0, so a mob's knock_back scales nothing
  // down.
  static_cast<void>(target.punch(&self, 1.0, &caps, (*at - *target_pos).normalized()));
  blast(env, *at, -1, 1);
}

}  // namespace

void load_fireball(engine::ScriptEnv& env) {
  // Both callbacks hold env by reference, so it must outlive every use of this definition.
  static_cast<void>(mobs_table(env).register_arrow(
      fireball_name,
      ArrowDef{
          .visual = "sprite",
          .visual_size = VisualSize{1, 1},
          .textures = std::vector<std::string>{"mobs_fireball.png"},
          .velocity = fireball_velocity,
          .hit_player = [&env](Arrow& fireball,
                               engine::ObjectHandle& target) { hit_object(env, fireball, target); },
          .hit_node = [&env](Arrow& /*fireball*/, const engine::Vec3& pos,
                             const engine::Node& /*node*/) { blast(env, pos, -2, 1); }}));
}

}  // namespace quillanth::mobs
