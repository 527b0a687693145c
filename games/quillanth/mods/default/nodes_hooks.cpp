// The hooks the catalogue's rows name. Placing, digging and eating are the engine's; these
// only decide what to hand it.
#include <algorithm>
#include <string>

#include "default/engine_actions.hpp"
#include "default/nodes_local.hpp"
#include "engine/map.hpp"
#include "engine/server.hpp"

namespace quillanth::default_ {

void snow_on_grass(engine::ScriptEnv& env, const engine::NodePos& pos) {
  engine::Map& map = env.server()->map();
  const engine::NodePos below = pos - engine::NodePos{0, 1, 0};
  if (map.get_node(below).name == "default:dirt_with_grass") {
    map.set_node(below, {.name = "default:dirt_with_snow"});
  }
}

// The held item stands for every stage: a one-item stack of a random stage goes to the
// engine's placing, and the held stack loses what that stack lost.
engine::ItemStack place_grass(engine::ScriptEnv& env, const engine::ItemStack& stack,
                              engine::Player* placer, const engine::PointedThing& pointed) {
  const long long stage = env.random().range(1, 5);
  const engine::ItemStack one("default:grass_" + std::to_string(stage), 1);
  const engine::ItemStack left = engine_default_place(*env.server(), one, placer, pointed);
  // A right-click action that ran instead may hand back any stack; only what is left of the
  // one item counts, so the hand never gains grass.
  const int kept = std::clamp(left.count(), 0, 1);
  return {"default:grass_1", stack.count() - 1 + kept};
}

engine::ItemStack place_rotating(engine::ScriptEnv& env, const engine::ItemStack& stack,
                                 engine::Player* placer, const engine::PointedThing& pointed) {
  return engine_rotating_place(*env.server(), stack, placer, pointed);
}

// Only a player's apple is marked; one placed by code decays like a grown one.
bool mark_placed_apple(engine::ScriptEnv& env, const engine::NodePos& pos, engine::Player* placer,
                       const engine::ItemStack& /*stack*/,
                       const engine::PointedThing& /*pointed*/) {
  if (placer == nullptr) return false;
  env.server()->map().set_node(pos, {.name = "default:apple", .param2 = 1});
  return false;
}

bool call_after_place_leaves(engine::ScriptEnv& env, const engine::NodePos& pos,
                             engine::Player* placer, const engine::ItemStack& stack,
                             const engine::PointedThing& pointed) {
  const DefaultTable& table = default_table(env);
  return table.after_place_leaves && table.after_place_leaves(pos, placer, stack, pointed);
}

void call_dig_up(engine::ScriptEnv& env, const engine::NodePos& pos, const engine::Node& old_node,
                 const engine::NodeMeta& old_meta, engine::Player* digger) {
  const DefaultTable& table = default_table(env);
  if (table.dig_up) table.dig_up(pos, old_node, old_meta, digger);
}

}  // namespace quillanth::default_
