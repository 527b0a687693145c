// A running game of quillanth with the base mod and the fire mod, and a cleared box of air
// to burn things in, for the fire mod's tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "builtin/scripts.hpp"
#include "engine/map.hpp"
#include "engine/registry.hpp"
#include "engine/server.hpp"
#include "fire/fire_table.hpp"
#include "games/quillanth/catalogue.hpp"
#include "testkit/test_game.hpp"

namespace fire_tests {

inline testkit::TestGameOptions fire_game_options() {
  testkit::TestGameOptions options;
  options.scripts = builtin::scripts();
  options.mods = quillanth::mods();
  testkit::TestMod base;
  base.name = "default";
  testkit::TestMod fire;
  fire.name = "fire";
  options.game_mods = {base, fire};
  return options;
}

class FireGame : public ::testing::Test {
 protected:
  FireGame() : game_(fire_game_options()) {
    EXPECT_TRUE(game_.ok()) << game_.error();
    clear(corner_low, corner_high);
  }

  // Loads and fills a box with air.
  void clear(const engine::NodePos& low, const engine::NodePos& high) {
    map().load_area(low, high);
    for (int x = low.x; x <= high.x; ++x) {
      for (int y = low.y; y <= high.y; ++y) {
        for (int z = low.z; z <= high.z; ++z) map().set_node({x, y, z}, {});
      }
    }
  }

  [[nodiscard]] engine::Server& server() { return game_.server(); }
  [[nodiscard]] engine::Map& map() { return game_.server().map(); }
  [[nodiscard]] const engine::Registry& registry() { return game_.server().registry(); }
  [[nodiscard]] quillanth::fire::FireTable& table() {
    return quillanth::fire::fire_table(game_.env());
  }
  [[nodiscard]] std::string name_at(const engine::NodePos& pos) { return map().get_node(pos).name; }
  void set(const engine::NodePos& pos, const std::string& name) {
    map().set_node(pos, {.name = name});
  }

  // A registered periodic action by its label.
  [[nodiscard]] const engine::NodeActionDef& action(const std::string& label) {
    for (const engine::NodeActionDef& def : registry().node_actions()) {
      if (def.label == label) return def;
    }
    ADD_FAILURE() << "no action " << label;
    static const engine::NodeActionDef none{};
    return none;
  }
  // Runs an action at one node, as the scheduler does once it picked that node.
  void run(const std::string& label, const engine::NodePos& pos) {
    const engine::NodeActionDef& def = action(label);
    if (def.action) def.action(pos, map().get_node(pos), 0, 0);
  }

  static constexpr engine::NodePos corner_low{96, 96, 96};
  static constexpr engine::NodePos corner_high{107, 107, 107};
  // The centre of the box; its cube runs from 96 to 101 on every axis.
  static constexpr engine::NodePos origin{100, 100, 100};

  testkit::TestGame game_;
};

}  // namespace fire_tests
