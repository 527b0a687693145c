// A running game of quillanth with the base mod loaded, for the base mod's tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "default/default_table.hpp"
#include "engine/map.hpp"
#include "engine/registry.hpp"
#include "engine/server.hpp"
#include "games/quillanth/testing/game_kit.hpp"
#include "testkit/test_game.hpp"

namespace default_tests {

inline testkit::TestGameOptions default_game_options() {
  return quillanth::game_kit::game_options({{"default", {}, {}}});
}

class DefaultGame : public quillanth::game_kit::GameTest {
 protected:
  DefaultGame() : GameTest(default_game_options()) {
    // A loaded box to build in, cleared to air whatever the map generator put there.
    quillanth::game_kit::clear_box(map(), corner_low, corner_high);
  }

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
};

}  // namespace default_tests
