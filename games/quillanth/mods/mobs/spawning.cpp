// Spawn rules and their periodic test, spawning with its free-space test, and the random pick
// of a kind by type.
#include <cstdlib>
#include <string>
#include <utility>

#include "engine/map.hpp"
#include "engine/node_actions.hpp"
#include "engine/registry.hpp"
#include "engine/server.hpp"
#include "mobs/api_local.hpp"
#include "mobs/mob.hpp"

namespace quillanth::mobs {

namespace {

// Rules try their nodes every this many seconds.
constexpr double spawn_interval = 30;

// The label of the next rule of a kind: "mobs spawn <kind> #<n>", n counting its rules from 1.
std::string next_rule_label(const engine::Registry& registry, const std::string& name) {
  const std::string prefix = "mobs spawn " + name + " #";
  int rules = 0;
  for (const engine::NodeActionDef& def : registry.node_actions()) {
    if (engine::starts_with(def.label, prefix)) ++rules;
  }
  return prefix + std::to_string(rules + 1);
}

// The rule's test at one matching node, cheapest first: the object count, then the switch,
// then the light and the bounds of the node above.
void natural_spawn(engine::ScriptEnv& env, const std::string& name, const SpawnRule& rule,
                   const engine::NodePos& pos, const engine::Node& node,
                   int objects_in_wider_area) {
  if (objects_in_wider_area > rule.active_object_count) return;
  MobsTable& table = mobs_table(env);
  if (!table.spawning_mobs.contains(name)) return;
  const engine::NodePos above = pos + engine::NodePos{0, 1, 0};
  engine::Server& server = *env.server();
  const std::optional<int> light = server.light_at(above);
  if (!light || *light > rule.max_light || *light < rule.min_light) return;
  if (above.y > rule.max_height) return;
  const int x = std::abs(above.x);
  const int z = std::abs(above.z);
  if (x < rule.min_dist.x || z < rule.min_dist.z) return;
  if (x > rule.max_dist.x || z > rule.max_dist.z) return;
  if (rule.spawn_func && !rule.spawn_func(above, node)) return;
  // Announced before the free-space test, so a refused spawn is announced too.
  if (setting_on(env, "display_mob_spawn")) {
    server.send_chat_all("[mobs] Add " + name + " at " + engine::pos_text(above));
  }
  (void)table.spawn_mob(engine::Vec3::of(above), name);
}

}  // namespace

engine::Status register_spawn(engine::ScriptEnv& env, const std::string& name, SpawnRule rule) {
  engine::Registry& registry = env.server()->registry();
  engine::NodeActionDef def{.label = next_rule_label(registry, name),
                            .nodes = rule.nodes,
                            .interval = spawn_interval,
                            .chance = rule.chance};
  def.action = [&env, name, rule = std::move(rule)](
                   const engine::NodePos& pos, const engine::Node& node, int /*objects_in_block*/,
                   int objects_in_wider_area) {
    natural_spawn(env, name, rule, pos, node, objects_in_wider_area);
  };
  engine::Status status = registry.register_node_action(std::move(def));
  if (!status) return refused(env, name, std::move(status));
  mobs_table(env).spawning_mobs.insert(name);
  return status;
}

SpawnResult spawn_mob(engine::ScriptEnv& env, const engine::Vec3& pos, const std::string& name) {
  engine::Server& server = *env.server();
  const engine::Registry& registry = server.registry();
  const engine::NodePos at = pos.node();
  // Room for the mob: the node and the one above free. A node no mod registers makes no test.
  if (const engine::NodeDef* here = registry.find_node(server.map().get_node(at).name)) {
    if (here->solid) return SpawnResult::refused;
    const engine::NodeDef* above =
        registry.find_node(server.map().get_node(at + engine::NodePos{0, 1, 0}).name);
    if (above == nullptr || above->solid) return SpawnResult::refused;
  }
  const std::optional<engine::ObjectHandle> added = server.objects().spawn_entity(pos, name);
  if (!added) return SpawnResult::none;
  auto* mob = dynamic_cast<Mob*>(added->logic());
  if (mob == nullptr) return SpawnResult::none;  // another kind of entity; it stays
  mob->set_hp_by_distance(spawn_hp_divisor);
  mob->state = MobState::walk;  // it walks away from where it appeared
  return SpawnResult::spawned;
}

RandomKind get_random(engine::ScriptEnv& env, const std::string& type) {
  const std::optional<MobType> parsed = type_from_name(type);
  if (!parsed) return std::monostate{};
  const std::vector<std::string>& kinds = mobs_table(env).mob_list.of(*parsed);
  if (kinds.empty()) return false;
  const auto n = static_cast<long long>(kinds.size());
  return kinds[static_cast<std::size_t>(env.random().range(1, n) - 1)];
}

}  // namespace quillanth::mobs
