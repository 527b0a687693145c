// A running game of quillanth with the base mod loaded, for the base mod's tests.
#pragma once

#include <gtest/gtest.h>

#include "builtin/scripts.hpp"
#include "default/default_table.hpp"
#include "engine/map.hpp"
#include "engine/registry.hpp"
#include "engine/server.hpp"
#include "games/quillanth/catalogue.hpp"
#include "testkit/test_game.hpp"

namespace default_tests {

inline testkit::TestGameOptions default_game_options() {
  testkit::TestGameOptions options;
  options.scripts = builtin::scripts();
  options.mods = quillanth::mods();
  testkit::TestMod base;
  base.name = "default";
  options.game_mods = {base};
  return options;
}

class DefaultGame : public ::testing::Test {
 protected:
  DefaultGame() : game_(default_game_options()) {
    EXPECT_TRUE(game_.ok()) << game_.error();
    // A loaded box to build in, cleared to air whatever the map generator put there.
    map().load_area(corner_low, corner_high);
    for (int x = corner_low.x; x <= corner_high.x; ++x) {
      for (int y = corner_low.y; y <= corner_high.y; ++y) {
        for (int z = corner_low.z; z <= corner_high.z; ++z) map().set_node({x, y, z}, {});
      }
    }
  }

  [[nodiscard]] engine::Server& server() { return game_.server(); }
  [[nodiscard]] engine::Map& map() { return game_.server().map(); }
  [[nodiscard]] const engine::Registry& registry() { return game_.server().registry(); }
  [[nodiscard]] quillanth::default_::DefaultTable& table() {
    return quillanth::default_::default_table(game_.env());
  }
  // The definition of a node that must exist.
  [[nodiscard]] const engine::NodeDef& node_def(const std::string& name) {
    const engine::NodeDef* def = registry().find_node(name);
    EXPECT_NE(def, nullptr) << name;
    static const engine::NodeDef none{};
    return def != nullptr ? *def : none;
  }

  static constexpr engine::NodePos corner_low{100, 100, 100};
  static constexpr engine::NodePos corner_high{103, 105, 103};
  static constexpr engine::NodePos origin{101, 101, 101};

  testkit::TestGame game_;
};

}  // namespace default_tests
