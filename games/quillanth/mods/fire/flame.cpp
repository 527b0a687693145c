/*
 * Registers the flame node and connects its appearance and removal to the cube sounds. The node's
 * two hooks don't touch the sounds themselves: they queue a call on the server, which looks up the
 * fire table when it runs and goes through its add or remove function.
 */
#include "fire/flame.hpp"

#include "engine/registry.hpp"
#include "engine/server.hpp"
#include "fire/fire_table.hpp"

namespace quillanth::fire {

namespace {

// The sound update runs on the next step, when the world already shows the change.
void defer_sound_update(engine::ScriptEnv& env, const engine::NodePos& pos, bool added) {
  // The position and the flag are copied, since the hook's arguments are gone when this runs;
  // `env` is a reference and must outlive the queued call.
  env.server()->defer(0, [&env, pos, added] {
    const FireTable& table = fire_table(env);
    const auto& update = added ? table.on_flame_add_at : table.on_flame_remove_at;
    if (update) update(pos);
  });
}

}  // namespace

void load_flame(engine::ScriptEnv& env) {
  engine::NodeDef flame{
      .description = "Fire",
      .inventory_image = "fire_basic_flame.png",
      .groups = {{"igniter", 2}, {"dig_immediate", 3}},
      .tiles = {engine::Tile(
          "fire_basic_flame_animated.png",
          engine::TileAnimation{.frame_width = 16, .frame_height = 16, .length = 1.0}, false)},
      .drawtype = engine::DrawType::flame,
      .lit = true,
      .light_source = 14,
      .solid = false,
      .replaceable = true,
      .damage_per_second = 4,
      .drop = engine::DropSpec::nothing(),
      .constructed = [&env](const engine::NodePos& pos) { defer_sound_update(env, pos, true); },
      .destructed = [&env](const engine::NodePos& pos) { defer_sound_update(env, pos, false); },
  };
  engine::Status status = env.server()->registry().register_node(flame_name, std::move(flame));
  if (!status) env.log().error("fire: " + status.error);
}

}  // namespace quillanth::fire
