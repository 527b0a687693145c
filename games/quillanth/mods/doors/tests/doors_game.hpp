// A running game of quillanth with the base mod and the doors mod, a cleared box with a stone
// floor to build in, and a player standing beside it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "doors/doors_table.hpp"
#include "engine/actions.hpp"
#include "engine/items.hpp"
#include "engine/map.hpp"
#include "engine/player.hpp"
#include "engine/registry.hpp"
#include "engine/server.hpp"
#include "games/quillanth/testing/game_kit.hpp"
#include "testkit/test_game.hpp"

namespace doors_tests {

inline testkit::TestGameOptions doors_game_options() {
  return quillanth::game_kit::game_options({{"default", {}, {}}, {"doors", {"default"}, {}}});
}

class DoorsGame : public quillanth::game_kit::GameTest {
 protected:
  DoorsGame() : GameTest(doors_game_options()) {
    quillanth::game_kit::fill_box(map(), corner_low, corner_high, [](const engine::NodePos& pos) {
      return engine::Node{.name = pos.y == floor_y ? "default:stone" : "air"};
    });
  }

  [[nodiscard]] quillanth::doors::DoorsTable& table() {
    return quillanth::doors::doors_table(game_.env());
  }

  // A player standing on the floor a few nodes away, looking along yaw.
  engine::Player& join(const std::string& name, double yaw = 0) {
    engine::Player& player = game_.join(name).player();
    player.set_pos({101, floor_y + 1, 98});
    player.set_look(yaw, 0);
    return player;
  }

  // The item's own place action, as the engine's right-click hands it the wielded stack,
  // pointing at the top face of `under`.
  engine::ItemStack place(const engine::ItemStack& stack, engine::Player* placer,
                          const engine::NodePos& under) {
    const engine::ItemDef* def = registry().find_item(stack.name());
    EXPECT_NE(def, nullptr) << stack.name();
    if (def == nullptr || !def->place_action) return stack;
    return def->place_action(stack, placer, engine::pointed_node_face(under, {0, 1, 0}));
  }

  // Places one wooden door on the floor at (x, floor, z); its lower half is one above.
  engine::ItemStack place_door(const std::string& door, engine::Player& placer, int x, int z) {
    return place({door, 1}, &placer, {x, floor_y, z});
  }

  // The node's own right-click, as a player's use of it.
  void use(const engine::NodePos& pos, engine::Player* clicker) {
    const engine::Node node = map().get_node(pos);
    const engine::NodeDef* def = registry().find_node(node.name);
    ASSERT_NE(def, nullptr) << node.name;
    ASSERT_TRUE(def->on_rightclick) << node.name;
    (void)def->on_rightclick(pos, node, clicker, {}, engine::pointed_node_face(pos, {0, 0, -1}));
  }

  static constexpr int floor_y = 100;
  static constexpr engine::NodePos corner_low{96, floor_y, 96};
  static constexpr engine::NodePos corner_high{107, 106, 107};
  // Where a door placed on the floor at (101, 101) stands.
  static constexpr engine::NodePos lower{101, floor_y + 1, 101};
  static constexpr engine::NodePos upper{101, floor_y + 2, 101};
};

}  // namespace doors_tests
