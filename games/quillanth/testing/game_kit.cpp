/*
 * Sets up a game for tests, shapes its map and checks or runs the periodic actions that its mods
 * registered. Running an action finds its definition by label in the registry, then calls it
 * directly with the node now on the map, so no scheduler, interval or chance takes part.
 */
#include "games/quillanth/testing/game_kit.hpp"

#include <utility>

#include "builtin/scripts.hpp"
#include "games/quillanth/catalogue.hpp"

namespace quillanth::game_kit {

testkit::TestGameOptions game_options(std::vector<testkit::TestMod> game_mods) {
  testkit::TestGameOptions options;
  options.scripts = builtin::scripts();
  options.mods = quillanth::mods();
  options.game_mods = std::move(game_mods);
  return options;
}

std::vector<std::string> stacks_of(const engine::Inventory& inventory, const std::string& list) {
  std::vector<std::string> stacks;
  for (const engine::ItemStack& stack : inventory.list(list)) {
    if (!stack.empty()) stacks.push_back(stack.to_string());
  }
  return stacks;
}

void fill_box(engine::Map& map, const engine::NodePos& low, const engine::NodePos& high,
              const std::function<engine::Node(const engine::NodePos& pos)>& node_at) {
  // The area is loaded before the first write. Both corners belong to the box, so low (0,0,0) and
  // high (1,1,1) set 8 nodes; a low above its high on an axis sets none.
  map.load_area(low, high);
  for (int x = low.x; x <= high.x; ++x) {
    for (int y = low.y; y <= high.y; ++y) {
      for (int z = low.z; z <= high.z; ++z) map.set_node({x, y, z}, node_at({x, y, z}));
    }
  }
}

void clear_box(engine::Map& map, const engine::NodePos& low, const engine::NodePos& high) {
  fill_box(map, low, high, [](const engine::NodePos& /*pos*/) { return engine::Node{}; });
}

const engine::NodeActionDef& node_action(const engine::Registry& registry,
                                         const std::string& label) {
  for (const engine::NodeActionDef& def : registry.node_actions()) {
    if (def.label == label) return def;
  }
  // This failure does not stop the test, so a reference still has to be returned; the static
  // object keeps it valid after the call.
  ADD_FAILURE() << "no action " << label;
  static const engine::NodeActionDef none{};
  return none;
}

void expect_action(const engine::NodeActionDef& def, const ActionRow& row) {
  EXPECT_EQ(def.label, row.label);
  EXPECT_EQ(def.nodes, row.nodes) << row.label;
  EXPECT_EQ(def.neighbours, row.neighbours) << row.label;
  EXPECT_EQ(def.interval, row.interval) << row.label;
  EXPECT_EQ(def.chance, row.chance) << row.label;
}

GameTest::GameTest(testkit::TestGameOptions options) : game_(std::move(options)) {
  EXPECT_TRUE(game_.ok()) << game_.error();
}

void GameTest::run_action(const std::string& label, const engine::NodePos& pos) {
  run_action(label, pos, 0, 0);
}

void GameTest::run_action(const std::string& label, const engine::NodePos& pos,
                          int objects_in_block, int objects_in_wider_area) {
  const engine::NodeActionDef& def = node_action(registry(), label);
  // The empty definition of an unknown label has no callback, and calling an empty std::function
  // would throw.
  if (def.action) def.action(pos, map().get_node(pos), objects_in_block, objects_in_wider_area);
}

}  // namespace quillanth::game_kit
