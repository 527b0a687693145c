// A running game of quillanth with the base mod and the fire mod, and a cleared box of air
// to burn things in, for the fire mod's tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/map.hpp"
#include "engine/registry.hpp"
#include "engine/server.hpp"
#include "fire/fire_table.hpp"
#include "games/quillanth/testing/game_kit.hpp"
#include "testkit/test_game.hpp"

namespace fire_tests {

inline testkit::TestGameOptions fire_game_options() {
  return quillanth::game_kit::game_options({{"default", {}, {}}, {"fire", {}, {}}});
}

class FireGame : public quillanth::game_kit::GameTest {
 protected:
  FireGame() : GameTest(fire_game_options()) { clear(corner_low, corner_high); }

  // Loads and fills a box with air.
  void clear(const engine::NodePos& low, const engine::NodePos& high) {
    quillanth::game_kit::clear_box(map(), low, high);
  }

  [[nodiscard]] quillanth::fire::FireTable& table() {
    return quillanth::fire::fire_table(game_.env());
  }
  void set(const engine::NodePos& pos, const std::string& name) {
    map().set_node(pos, {.name = name});
  }

  static constexpr engine::NodePos corner_low{96, 96, 96};
  static constexpr engine::NodePos corner_high{107, 107, 107};
  // The centre of the box; its cube runs from 96 to 101 on every axis.
  static constexpr engine::NodePos origin{100, 100, 100};
};

}  // namespace fire_tests
