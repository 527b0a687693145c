#include "default/functions_upkeep.hpp"

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/actions.hpp"
#include "engine/items.hpp"
#include "engine/map.hpp"
#include "engine/object.hpp"
#include "engine/registry.hpp"
#include "engine/server.hpp"
#include "engine/sound.hpp"

namespace quillanth::default_ {

namespace {

using engine::Map;
using engine::Node;
using engine::NodePos;
using engine::Registry;
using engine::ScriptEnv;
using engine::Server;

constexpr NodePos up{0, 1, 0};
// Cactus and papyrus columns stop growing at this height.
constexpr int max_column = 4;
// How far from the soil papyrus looks for water, on every axis.
constexpr int papyrus_water_reach = 3;
// The light that dirt needs above it to turn to grass.
constexpr int grass_light = 13;

void cool_lava(Server& server, const NodePos& pos, const char* into) {
  server.map().set_node(pos, Node{.name = into});
  server.play_sound("default_cool_lava", {.pos = engine::Vec3::of(pos), .gain = 0.25});
}

// Counts the column of `name` from pos upward and puts one more on top when it is below the
// limit and air covers it.
void grow_column(Map& map, NodePos pos, const std::string& name) {
  int height = 0;
  Node node = map.get_node(pos);
  while (node.name == name && height < max_column) {
    ++height;
    pos = pos + up;
    node = map.get_node(pos);
  }
  if (height < max_column && node.name == "air") map.set_node(pos, Node{.name = name});
}

// Only the lowest node of a column acts: the one standing on sand.
void grow_cactus(ScriptEnv& env, const NodePos& pos, const Node& /*node*/) {
  Server& server = *env.server();
  const Node below = server.map().get_node(pos - up);
  if (server.registry().group_rating(below.name, "sand") == 0) return;
  grow_column(server.map(), pos, "default:cactus");
}

void grow_papyrus(ScriptEnv& env, const NodePos& pos, const Node& /*node*/) {
  Map& map = env.server()->map();
  const NodePos soil = pos - up;
  const std::string below = map.get_node(soil).name;
  if (below != "default:dirt" && below != "default:dirt_with_grass") return;
  if (!map.nearest_node(soil, papyrus_water_reach, {"group:water"})) return;
  grow_column(map, pos, "default:papyrus");
}

// An unloaded node may be the trunk, so it holds the leaf as a trunk would.
[[nodiscard]] bool holds_leaf(const Server& server, const NodePos& trunk) {
  const std::string name = server.map().get_node(trunk).name;
  if (name == "ignore") return true;
  return server.registry().find_node(name) != nullptr &&
         server.registry().group_rating(name, "tree") != 0;
}

void remember_trunk(DefaultTable& table, std::int64_t leaf_key, const NodePos& trunk) {
  table.leafdecay_trunk_cache[leaf_key] = trunk;
  if (table.leafdecay_trunk_cache.size() > trunk_cache_limit) table.leafdecay_trunk_cache.clear();
}

// The node's drops as dug by hand. A leaf never drops itself (digging it would); a node of
// group leafdecay_drop, the apple, does.
void drop_decayed(ScriptEnv& env, const NodePos& pos, const std::string& name) {
  Server& server = *env.server();
  const Registry& registry = server.registry();
  const bool drops_itself = registry.group_rating(name, "leafdecay_drop") != 0;
  for (const std::string& text : engine::drops_of(server, name, "")) {
    const engine::Result<engine::ItemStack> stack = engine::ItemStack::parse(registry, text);
    if (!stack || (!drops_itself && stack->name() == name)) continue;
    const double dx = env.random().uniform() - 0.5;
    const double dy = env.random().uniform() - 0.5;
    const double dz = env.random().uniform() - 0.5;
    server.objects().drop_item(engine::Vec3::of(pos) + engine::Vec3{dx, dy, dz}, *stack);
  }
}

void decay_leaf(ScriptEnv& env, const NodePos& pos, const Node& node) {
  Server& server = *env.server();
  Map& map = server.map();
  DefaultTable& table = default_table(env);
  const int radius = server.registry().group_rating(node.name, "leafdecay");
  if (radius <= 0) return;
  // Leaves a player placed carry the mark and never decay.
  if (map.get_node(pos).param2 != 0) return;

  const std::int64_t key = engine::pos_key(pos);
  if (table.leafdecay_enable_cache) {
    if (auto cached = table.leafdecay_trunk_cache.find(key);
        cached != table.leafdecay_trunk_cache.end()) {
      if (holds_leaf(server, cached->second)) return;
      table.leafdecay_trunk_cache.erase(cached);
    }
  }
  // Out of searches for this step: the leaf is tried again at a later run.
  if (table.leafdecay_trunk_find_allow_accumulator <= 0) return;
  --table.leafdecay_trunk_find_allow_accumulator;

  if (const auto trunk = map.nearest_node(pos, radius, {"ignore", "group:tree"})) {
    if (table.leafdecay_enable_cache) remember_trunk(table, key, *trunk);
    return;
  }
  drop_decayed(env, pos, node.name);
  map.remove_node(pos);
  engine::check_falling(server, pos);
}

// Sets, never adds to, the budget: a step does not inherit searches an earlier one left.
void reset_search_budget(DefaultTable& table, double dtime) {
  const double searches = std::floor(dtime * static_cast<double>(trunk_searches_per_second));
  table.leafdecay_trunk_find_allow_accumulator =
      std::isfinite(searches) && searches > 0 ? static_cast<long long>(searches) : 0;
}

void cool_flowing_lava(ScriptEnv& env, const NodePos& pos, const Node& /*node*/) {
  default_table(env).cool_lava_flowing(pos);
}

void cool_lava_source(ScriptEnv& env, const NodePos& pos, const Node& /*node*/) {
  default_table(env).cool_lava_source(pos);
}

void dirt_to_grass(ScriptEnv& env, const NodePos& pos, const Node& /*node*/) {
  Server& server = *env.server();
  const NodePos above = pos + up;
  const Node over = server.map().get_node(above);
  const engine::NodeDef* def = server.registry().find_node(over.name);
  if (def == nullptr || !(def->sunlight_through || def->lit) ||
      def->liquid.form != engine::LiquidForm::none) {
    return;
  }
  if (server.light_at(above).value_or(0) < grass_light) return;
  const char* into =
      over.name == "default:snow" ? "default:dirt_with_snow" : "default:dirt_with_grass";
  server.map().set_node(pos, Node{.name = into});
}

// Darkness alone never kills grass; an unloaded or unregistered node above changes nothing.
void grass_to_dirt(ScriptEnv& env, const NodePos& pos, const Node& /*node*/) {
  Server& server = *env.server();
  const Node over = server.map().get_node(pos + up);
  if (over.name == "ignore") return;
  const engine::NodeDef* def = server.registry().find_node(over.name);
  if (def == nullptr) return;
  const bool shades = !def->sunlight_through && !def->lit;
  if (shades || def->liquid.form != engine::LiquidForm::none) {
    server.map().set_node(pos, Node{.name = "default:dirt"});
  }
}

struct UpkeepRule {
  std::string label{};
  std::vector<std::string> nodes{};
  std::vector<std::string> neighbours{};
  double interval = 1.0;
  int chance = 1;
  void (*action)(ScriptEnv& env, const NodePos& pos, const Node& node) = nullptr;
};

std::vector<UpkeepRule> upkeep_rules() {
  return {
      {.label = "default:cool_lava_flowing",
       .nodes = {"default:lava_flowing"},
       .neighbours = {"group:water"},
       .interval = 1,
       .chance = 1,
       .action = &cool_flowing_lava},
      {.label = "default:cool_lava_source",
       .nodes = {"default:lava_source"},
       .neighbours = {"group:water"},
       .interval = 1,
       .chance = 1,
       .action = &cool_lava_source},
      {.label = "default:grow_cactus",
       .nodes = {"default:cactus"},
       .neighbours = {"group:sand"},
       .interval = 50,
       .chance = 20,
       .action = &grow_cactus},
      {.label = "default:grow_papyrus",
       .nodes = {"default:papyrus"},
       .neighbours = {"default:dirt", "default:dirt_with_grass"},
       .interval = 50,
       .chance = 20,
       .action = &grow_papyrus},
      {.label = "default:leafdecay",
       .nodes = {"group:leafdecay"},
       .neighbours = {"air", "group:liquid"},
       .interval = 2,
       .chance = 5,
       .action = &decay_leaf},
      {.label = "default:dirt_to_grass",
       .nodes = {"default:dirt"},
       .interval = 2,
       .chance = 200,
       .action = &dirt_to_grass},
      {.label = "default:grass_to_dirt",
       .nodes = {"default:dirt_with_grass"},
       .interval = 2,
       .chance = 20,
       .action = &grass_to_dirt},
  };
}

}  // namespace

void load_upkeep(ScriptEnv& env, DefaultTable& table) {
  Server& server = *env.server();
  table.cool_lava_source = [&server](const NodePos& pos) {
    cool_lava(server, pos, "default:obsidian");
  };
  table.cool_lava_flowing = [&server](const NodePos& pos) {
    cool_lava(server, pos, "default:stone");
  };
  // Registered before any node action can run, so every step's budget is set before the
  // leaves of that step look at it.
  server.on_step([&table](double dtime) { reset_search_budget(table, dtime); });

  for (const UpkeepRule& rule : upkeep_rules()) {
    engine::NodeActionDef def{
        .label = rule.label,
        .nodes = rule.nodes,
        .neighbours = rule.neighbours,
        .interval = rule.interval,
        .chance = rule.chance,
        .action = [&env, action = rule.action](const NodePos& pos, const Node& node, int, int) {
          action(env, pos, node);
        }};
    if (const engine::Status status = server.registry().register_node_action(std::move(def));
        !status) {
      env.log().error("default: rule " + rule.label + " not registered: " + status.error);
    }
  }
}

}  // namespace quillanth::default_
