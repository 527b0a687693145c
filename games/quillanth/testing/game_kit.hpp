// Builders for the tests of quillanth's mods: a running game with a chosen list of the
// game's mods, the fixture that owns one, and readers for what the mods registered.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/items.hpp"
#include "engine/map.hpp"
#include "engine/registry.hpp"
#include "engine/server.hpp"
#include "testkit/test_game.hpp"

namespace quillanth::game_kit {

// A game of the built-in scripts and the game's compiled mods, its game folder holding
// these mods.
[[nodiscard]] testkit::TestGameOptions game_options(std::vector<testkit::TestMod> game_mods);

// The non-empty stacks of a list as item strings, in slot order.
[[nodiscard]] std::vector<std::string> stacks_of(const engine::Inventory& inventory,
                                                 const std::string& list);

// Loads a box and sets every node of it to the node node_at gives for its position.
void fill_box(engine::Map& map, const engine::NodePos& low, const engine::NodePos& high,
              const std::function<engine::Node(const engine::NodePos& pos)>& node_at);
// Loads a box and fills it with air.
void clear_box(engine::Map& map, const engine::NodePos& low, const engine::NodePos& high);

// A registered periodic action by its label; a missing one fails the test and gives an
// empty action.
[[nodiscard]] const engine::NodeActionDef& node_action(const engine::Registry& registry,
                                                       const std::string& label);

// What a periodic action is registered with.
struct ActionRow {
  std::string label;
  std::vector<std::string> nodes;
  std::vector<std::string> neighbours;
  double interval;
  int chance;
};
// Expects the action to be registered as the row says.
void expect_action(const engine::NodeActionDef& def, const ActionRow& row);

// A fixture owning a running game; the game must have started.
class GameTest : public ::testing::Test {
 protected:
  explicit GameTest(testkit::TestGameOptions options);

  [[nodiscard]] engine::Server& server() { return game_.server(); }
  [[nodiscard]] engine::Map& map() { return game_.server().map(); }
  [[nodiscard]] const engine::Registry& registry() { return game_.server().registry(); }
  [[nodiscard]] std::string name_at(const engine::NodePos& pos) { return map().get_node(pos).name; }
  // One run of a registered periodic action at the node at pos, as the scheduler makes it
  // once it picked that node, with no objects counted around it.
  void run_action(const std::string& label, const engine::NodePos& pos);
  // The same with the object counts a pass would give: those in the node's block, and those
  // in it and its 26 neighbours.
  void run_action(const std::string& label, const engine::NodePos& pos, int objects_in_block,
                  int objects_in_wider_area);

  testkit::TestGame game_;
};

}  // namespace quillanth::game_kit
