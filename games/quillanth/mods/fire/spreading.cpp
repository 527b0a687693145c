#include "fire/spreading.hpp"

#include <optional>
#include <string>
#include <vector>

#include "engine/actions.hpp"
#include "engine/map.hpp"
#include "engine/registry.hpp"
#include "engine/server.hpp"
#include "fire/fire_table.hpp"

namespace quillanth::fire {

namespace {

// Sets a flame in an air cell beside the flammable node, unless fire may not start there.
void ignite_beside(engine::ScriptEnv& env, const engine::NodePos& flammable) {
  const FireTable& table = fire_table(env);
  if (table.flame_should_extinguish(flammable)) return;
  if (const std::optional<engine::NodePos> at = table.find_pos_for_flame_around(flammable)) {
    env.server()->map().set_node(*at, {.name = flame_name});
  }
}

void ignition(engine::ScriptEnv& env, const engine::NodePos& pos) {
  ignite_beside(env, pos);
}

// Lava (igniter 1) only lights what touches it; stronger igniters reach as far as their rating.
void far_ignition(engine::ScriptEnv& env, const engine::NodePos& pos, const engine::Node& node) {
  engine::Server& server = *env.server();
  const engine::NodeDef* def = server.registry().find_node(node.name);
  if (def == nullptr) return;
  const auto rating = def->groups.find("igniter");
  if (rating == def->groups.end() || rating->second < 2) return;
  const std::optional<engine::NodePos> fuel =
      server.map().nearest_node(pos, rating->second, {"group:flammable"});
  if (fuel) ignite_beside(env, *fuel);
}

// Each run leaves a flame beside fuel alone with 1/3, burns a neighbour with 1/6 and puts it
// out with 1/2.
void burning(engine::ScriptEnv& env, const engine::NodePos& pos) {
  engine::Server& server = *env.server();
  engine::Map& map = server.map();
  if (fire_table(env).flame_should_extinguish(pos)) {
    map.remove_node(pos);
    return;
  }
  if (env.random().range(1, 3) == 1) return;
  const std::optional<engine::NodePos> fuel = map.nearest_node(pos, 1, {"group:flammable"});
  if (!fuel) {
    map.remove_node(pos);
    return;
  }
  if (env.random().range(1, 4) == 1) {
    // Burnt away, not dug: no drops; what rested on it falls or drops.
    map.remove_node(*fuel);
    (void)engine::check_falling(server, *fuel);
  } else {
    map.remove_node(pos);
  }
}

struct ActionRow {
  std::string label{};
  std::vector<std::string> nodes{};
  std::vector<std::string> neighbours{};
  double interval = 1;
  int chance = 1;
  void (*run)(engine::ScriptEnv& env, const engine::NodePos& pos,
              const engine::Node& node) = nullptr;
};

}  // namespace

void load_spreading(engine::ScriptEnv& env) {
  const ActionRow rows[] = {
      {.label = "fire: ignition",
       .nodes = {"group:flammable"},
       .neighbours = {"group:igniter"},
       .interval = 1,
       .chance = 2,
       .run = [](engine::ScriptEnv& e, const engine::NodePos& pos,
                 const engine::Node& /*node*/) { ignition(e, pos); }},
      {.label = "fire: far ignition",
       .nodes = {"group:igniter"},
       .neighbours = {"air"},
       .interval = 2,
       .chance = 10,
       .run = &far_ignition},
      {.label = "fire: burning",
       .nodes = {flame_name},
       .interval = 1,
       .chance = 2,
       .run = [](engine::ScriptEnv& e, const engine::NodePos& pos,
                 const engine::Node& /*node*/) { burning(e, pos); }},
  };
  engine::Registry& registry = env.server()->registry();
  for (const ActionRow& row : rows) {
    engine::Status status = registry.register_node_action(
        {.label = row.label,
         .nodes = row.nodes,
         .neighbours = row.neighbours,
         .interval = row.interval,
         .chance = row.chance,
         .action = [&env, run = row.run](const engine::NodePos& pos, const engine::Node& node,
                                         int /*objects_in_block*/,
                                         int /*objects_in_wider_area*/) { run(env, pos, node); }});
    if (!status) env.log().error("fire: " + status.error);
  }
}

}  // namespace quillanth::fire
