// A running game of quillanth with the base mod and the region-editing library, a cleared box
// of air to work in, and readers for what a region holds, for the library's tests.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/map.hpp"
#include "engine/registry.hpp"
#include "engine/server.hpp"
#include "games/quillanth/testing/game_kit.hpp"
#include "plotwright/plotwright_table.hpp"
#include "testkit/test_game.hpp"

namespace plotwright_tests {

using engine::NodePos;
using quillanth::plotwright::Axis;

inline testkit::TestGameOptions plotwright_game_options() {
  return quillanth::game_kit::game_options({{"default", {}, {}}, {"plotwright", {}, {}}});
}

// What a region holds, cell by cell, to tell whether anything changed.
struct RegionState {
  std::vector<std::string> nodes;  // "name p1 p2"
  std::map<std::size_t, std::map<std::string, std::string>> fields;
  std::map<std::size_t, engine::NodeTimer> timers;
  friend bool operator==(const RegionState&, const RegionState&) = default;
};

class PlotwrightGame : public quillanth::game_kit::GameTest {
 protected:
  explicit PlotwrightGame(testkit::TestGameOptions options = plotwright_game_options())
      : GameTest(std::move(options)) {
    quillanth::game_kit::clear_box(map(), corner_low, corner_high);
    engine::NodeDef ticking;
    ticking.timer_action = [](const NodePos&, double) { return true; };
    EXPECT_TRUE(server().registry().register_node("test:ticking", std::move(ticking)));
  }

  [[nodiscard]] quillanth::plotwright::PlotwrightTable& table() {
    return quillanth::plotwright::plotwright_table(game_.env());
  }
  void set(const NodePos& pos, const std::string& name, std::uint8_t param2 = 0) {
    map().set_node(pos, {name, 0, param2});
  }
  [[nodiscard]] engine::Node node_at(const NodePos& pos) { return map().get_node(pos); }
  [[nodiscard]] RegionState state(const NodePos& p1, const NodePos& p2) {
    const engine::RegionBuffer r = map().read_region(p1, p2, engine::RegionData::with_meta);
    RegionState s;
    for (std::size_t i = 0; i < r.cells(); ++i) {
      s.nodes.push_back(registry().content_name(r.content[i]) + " " + std::to_string(r.param1[i]) +
                        " " + std::to_string(r.param2[i]));
    }
    for (const auto& [i, meta] : r.meta) s.fields[i] = meta.fields();
    s.timers = {r.timers.begin(), r.timers.end()};
    return s;
  }
  [[nodiscard]] int count(const NodePos& p1, const NodePos& p2, const std::string& name) {
    return map().count_in_box(p1, p2, {name});
  }

  static constexpr NodePos corner_low{96, 96, 96};
  static constexpr NodePos corner_high{127, 127, 127};
  static constexpr NodePos origin{110, 110, 110};
};

}  // namespace plotwright_tests
